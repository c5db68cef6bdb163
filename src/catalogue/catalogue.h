// The message catalogue: the localised texts of the package's Data\info.ini, one section per
// language. The state is written on the main thread before any other thread exists and only
// read afterwards.
#pragma once
#include <cstdint>
#include <string>

namespace fw {

extern std::wstring g_strLangSection;  // decimal LCID of the current section, e.g. "1033"
extern std::wstring g_strInfoIniPath;  // <app folder>Data\info.ini

// The guided run and the two service windows: section from the system default language, the
// catalogue's path beside the running program.
void LoadCatalogue();
// The language the user chose becomes the current section.
void SetCatalogueSection(std::uint16_t lcid);
// The text of `key` in the current section with "\n" pairs turned into line feeds; empty when
// the file, the section or the key is missing. At most 519 characters come back.
std::wstring GetCatalogueText(const wchar_t* key);
// The text of `key`, or `fallback` when the catalogue has none (missing or empty): for texts a
// window cannot do without, such as button captions and the device list window's questions.
std::wstring CatalogueTextOr(const wchar_t* key, const std::wstring& fallback);

}  // namespace fw
