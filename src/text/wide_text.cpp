#include "text/wide_text.h"

#include <cctype>

namespace fw {

// The host C library's iswspace depends on the locale, so the rule is spelled out here.
bool IsWideSpace(wchar_t c) {
  const unsigned u = static_cast<unsigned>(c);
  return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
         (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000;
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

std::wstring LowerText(std::wstring_view text) {
  std::wstring lower(text);
  for (wchar_t& c : lower) {
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = static_cast<wchar_t>(c + 0x20);
  }
  return lower;
}

}  // namespace fw
