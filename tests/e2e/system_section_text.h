// What a package catalogue holds for a key in the section the system language chooses: the text
// FW.exe shows before the user has picked a language.
#pragma once
#include <windows.h>

#include <string>

#include "catalogue/language_map.h"

namespace fw_e2e {

inline std::wstring SystemSectionText(const std::wstring& infoIni, const wchar_t* key) {
  const std::wstring section = std::to_wstring(fw::MapLanguageToSection(GetSystemDefaultLangID()));
  wchar_t text[520] = {};
  GetPrivateProfileStringW(section.c_str(), key, L"", text, 520, infoIni.c_str());
  return text;
}

}  // namespace fw_e2e
