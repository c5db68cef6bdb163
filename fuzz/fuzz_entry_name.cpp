// Whatever an archive names an entry, the target the rule gives stays below the destination:
// relative, no drive or stream, no climbing or vanishing component, no device, no control
// character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "archive/entry_name.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool OnlyDotsAndBlanks(std::string_view s) { return s.find_first_not_of(". ") == std::string_view::npos; }

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

// Written apart from the rule under test: every name Windows opens as a device, whatever
// follows its first dot, with trailing blanks before that dot ignored.
bool IsDeviceName(std::string_view component) {
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  const std::string name = Upper(base);
  if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" || name == "CONOUT$")
    return true;
  for (const char* port : {"COM", "LPT"}) {
    for (const char* number : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"})
      if (name == std::string(port) + number) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const auto target = fw::ConfineEntryName(name);
  if (!target) return 0;
  const std::string& path = target->relativePath;
  Require(!path.empty() && path.front() != '\\' && path.back() != '\\');
  Require(path.find('/') == std::string::npos && path.find(':') == std::string::npos);
  for (unsigned char c : path) Require(c >= 0x20);
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view component(path.data() + start, end - start);
    Require(!component.empty() && !OnlyDotsAndBlanks(component) && !IsDeviceName(component));
    start = end + 1;
  }
  // The rule is stable: a confined path read as a name gives itself again.
  const auto again = fw::ConfineEntryName(path);
  Require(again && again->relativePath == path);
  return 0;
}
