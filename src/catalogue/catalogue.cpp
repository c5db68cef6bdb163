#include "catalogue/catalogue.h"

#include <windows.h>

#include "catalogue/catalogue_text.h"
#include "catalogue/language_map.h"
#include "package/app_folder.h"
#include "package/package_paths.h"

namespace fw {

std::wstring g_strLangSection;
std::wstring g_strInfoIniPath;

namespace {

constexpr DWORD kTextBufferChars = 520;  // the count includes the terminating zero

void SelectSystemLanguageSection() {
  g_strLangSection = std::to_wstring(MapLanguageToSection(::GetSystemDefaultLangID()));
}

}  // namespace

void LoadCatalogue() {
  SelectSystemLanguageSection();
  g_strInfoIniPath = InfoIniPath(GetAppFolder());
}

void SetCatalogueSection(std::uint16_t lcid) { g_strLangSection = std::to_wstring(lcid); }

std::wstring GetCatalogueText(const wchar_t* key) {
  wchar_t buffer[kTextBufferChars] = {};
  ::GetPrivateProfileStringW(g_strLangSection.c_str(), key, L"", buffer, kTextBufferChars, g_strInfoIniPath.c_str());
  return ExpandLineBreaks(buffer);
}

std::wstring CatalogueTextOr(const wchar_t* key, const std::wstring& fallback) {
  std::wstring text = GetCatalogueText(key);
  return text.empty() ? fallback : text;
}

}  // namespace fw
