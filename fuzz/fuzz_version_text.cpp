// "ver.txt" and the version comparison: the two lines of the package's version text, each read
// as the installed and as the package version against the other. The comparison must be a total
// order whatever the texts hold (no NaN can come out of the reading), and the lines must come
// back trimmed and without their line ends.
#include <cctype>
#include <cmath>
#include <optional>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "discovery/version_compare.h"
#include "package/package_text.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool Trimmed(const std::string& line) {
  return line.empty() || (!std::isspace(static_cast<unsigned char>(line.front())) &&
                          !std::isspace(static_cast<unsigned char>(line.back())));
}

// The 8-bit text as a single-byte code page widens it byte for byte (Latin-1).
std::wstring Widen(const std::string& text) {
  std::wstring wide;
  for (unsigned char c : text) wide.push_back(wchar_t(c));
  return wide;
}

void CompareBothWays(std::wstring_view a, std::wstring_view b) {
  Require(!std::isnan(fw::LeadingDecimal(a)) && !std::isnan(fw::LeadingDecimal(b)));
  // The windows' reading: equal versions count as updatable, and of two texts one always is.
  Require(fw::IsUpdatable(a, a));
  Require(fw::IsUpdatable(a, b) || fw::IsUpdatable(b, a));
  // The unattended reading: an order, where both texts read as versions.
  const std::optional<int> ab = fw::CompareVersionParts(a, b);
  const std::optional<int> ba = fw::CompareVersionParts(b, a);
  Require(ab.has_value() == ba.has_value());
  if (ab) Require((*ab < 0) == (*ba > 0) && (*ab == 0) == (*ba == 0));
  if (const std::optional<int> aa = fw::CompareVersionParts(a, a)) Require(*aa == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  const fw::PackageVersionText versions = fw::ParseVersionText(content);
  for (const std::string* line : {&versions.strFirmware, &versions.strWifi}) {
    Require(line->find('\n') == std::string::npos);
    Require(Trimmed(*line));
    Require(line->size() <= size);
  }
  Require(versions.strWifi.empty() || content.find('\n') != std::string::npos);
  CompareBothWays(Widen(versions.strFirmware), Widen(versions.strWifi));
  // The raw bytes as 16-bit units too: the wide white space beyond Latin-1, signs and points
  // in any place.
  std::wstring wide;
  for (std::size_t i = 0; i + 1 < size; i += 2) wide.push_back(wchar_t(data[i] | data[i + 1] << 8));
  const std::size_t half = wide.size() / 2;
  CompareBothWays(std::wstring_view(wide).substr(0, half), std::wstring_view(wide).substr(half));
  return 0;
}
