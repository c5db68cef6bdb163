#include "package/package_text.h"

#include <cctype>

namespace fw {

// The Unicode white space set, as the Windows C runtime's wide test classifies it; the host C
// library's iswspace depends on the locale, so the rule is spelled out here.
bool IsWideSpace(wchar_t c) {
  const unsigned u = static_cast<unsigned>(c);
  return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
         (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F ||
         u == 0x3000;
}

std::wstring TrimWide(std::wstring_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsWideSpace(text[first])) ++first;
  while (last > first && IsWideSpace(text[last - 1])) --last;
  return std::wstring(text.substr(first, last - first));
}

std::string TrimNarrow(std::string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return std::string(text.substr(first, last - first));
}

ModelItem ParseModelItem(std::wstring_view value) {
  const std::size_t comma = value.find(L',');
  if (comma == std::wstring_view::npos) return {L"", TrimWide(value)};
  return {TrimWide(value.substr(0, comma)), TrimWide(value.substr(comma + 1))};
}

PackageVersionText ParseVersionText(std::string_view content) {
  PackageVersionText result;
  std::string* lines[] = {&result.strFirmware, &result.strWifi};
  std::size_t start = 0;
  for (std::string* line : lines) {
    if (start >= content.size()) break;
    std::size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    *line = TrimNarrow(content.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

}  // namespace fw
