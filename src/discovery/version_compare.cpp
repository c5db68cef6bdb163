#include "discovery/version_compare.h"

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "text/wide_text.h"

namespace fw {

namespace {
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
}  // namespace

double LeadingDecimal(std::wstring_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsWideSpace(text[i])) ++i;
  std::string number;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) number.push_back(static_cast<char>(text[i++]));
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) number.push_back(static_cast<char>(text[i++])), ++digits;
  if (i < text.size() && text[i] == L'.') {
    number.push_back('.');
    ++i;
    while (i < text.size() && IsDigit(text[i])) number.push_back(static_cast<char>(text[i++])), ++digits;
  }
  if (digits == 0) return 0.0;
  // An exponent counts only when digits follow it.
  if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == L'+' || text[j] == L'-')) exponent.push_back(static_cast<char>(text[j++]));
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) exponent.push_back(static_cast<char>(text[j++]));
      number += exponent;
    }
  }
  // The text is plain "C" notation; the point is the decimal point whatever the locale says.
  const char* point = std::localeconv()->decimal_point;
  if (point && point[0] != '.') {
    for (char& c : number)
      if (c == '.') c = point[0];
  }
  return std::strtod(number.c_str(), nullptr);
}

namespace {
float VersionNumber(std::wstring_view text) { return static_cast<float>(LeadingDecimal(text)); }
}  // namespace

bool IsUpdatable(std::wstring_view installed, std::wstring_view package) {
  return VersionNumber(installed) <= VersionNumber(package);
}

namespace {

// The whole numbers of the text's leading version, each without its leading zeros; empty when
// the text does not start with a digit.
std::vector<std::wstring_view> VersionParts(std::wstring_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsWideSpace(text[i])) ++i;
  std::vector<std::wstring_view> parts;
  while (i < text.size() && IsDigit(text[i])) {
    while (i + 1 < text.size() && text[i] == L'0' && IsDigit(text[i + 1])) ++i;
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    parts.push_back(text.substr(start, i - start));
    if (i + 1 < text.size() && text[i] == L'.' && IsDigit(text[i + 1]))
      ++i;
    else
      break;
  }
  return parts;
}

// Two whole numbers without leading zeros: the longer is larger, else the digits decide.
int CompareWhole(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int order = a.compare(b);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace

std::optional<int> CompareVersionParts(std::wstring_view a, std::wstring_view b) {
  const std::vector<std::wstring_view> left = VersionParts(a);
  const std::vector<std::wstring_view> right = VersionParts(b);
  if (left.empty() || right.empty()) return std::nullopt;
  for (std::size_t i = 0; i < left.size() || i < right.size(); ++i) {
    const std::wstring_view x = i < left.size() ? left[i] : L"0";
    const std::wstring_view y = i < right.size() ? right[i] : L"0";
    if (const int order = CompareWhole(x, y); order != 0) return order;
  }
  return 0;
}

}  // namespace fw
