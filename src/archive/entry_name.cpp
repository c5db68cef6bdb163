#include "archive/entry_name.h"

#include <array>
#include <vector>

namespace fw {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

// Windows drops trailing dots and blanks from a component, so "..", ". ." and "... " all climb
// or vanish; none of them names a file of its own.
bool IsOnlyDotsAndBlanks(std::string_view component) {
  for (char c : component)
    if (c != '.' && c != ' ') return false;
  return true;
}

// The port number of a COM or LPT device name: a digit, or a superscript one, two or three
// (U+00B9, U+00B2, U+00B3 in UTF-8), which Windows takes for the digit.
bool IsPortNumber(std::string_view number) {
  if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
  return number.size() == 2 && number[0] == '\xC2' &&
         (number[1] == '\xB9' || number[1] == '\xB2' || number[1] == '\xB3');
}

// CON, PRN, AUX, NUL, COM0-9, LPT0-9, COM¹-COM³, LPT¹-LPT³ (with any extension, trailing blanks
// ignored) open a device instead of a file in the folder.
bool IsDeviceName(std::string_view component) {
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view name : kPlain)
    if (EqualsIgnoringCase(base, name)) return true;
  if (base.size() < 4 || !IsPortNumber(base.substr(3))) return false;
  return EqualsIgnoringCase(base.substr(0, 3), "COM") || EqualsIgnoringCase(base.substr(0, 3), "LPT");
}

}  // namespace

std::optional<EntryTarget> ConfineEntryName(std::string_view name) {
  if (name.empty() || IsSeparator(name.front())) return std::nullopt;
  for (char c : name)
    if (c == ':' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;

  EntryTarget target;
  target.isFolder = IsSeparator(name.back());
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::string_view component = name.substr(start, end - start);
    if (!component.empty() && component != ".") {
      if (IsOnlyDotsAndBlanks(component) || IsDeviceName(component)) return std::nullopt;
      if (!target.relativePath.empty()) target.relativePath += '\\';
      target.relativePath += component;
    }
    start = end + 1;
  }
  if (target.relativePath.empty()) return std::nullopt;
  return target;
}

}  // namespace fw
