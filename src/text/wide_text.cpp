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

namespace {

// A run of upper case letters whose lower case lies `delta` above; in an alternating run upper
// and lower case take turns (upper at `first`, lower right after it).
struct CasePairs {
  unsigned first, last, delta;
  bool alternating;
};

constexpr CasePairs kCasePairs[] = {
    {0x41, 0x5A, 0x20, false},      // A-Z
    {0xC0, 0xD6, 0x20, false},      // À-Ö (× has no pair)
    {0xD8, 0xDE, 0x20, false},      // Ø-Þ
    {0x100, 0x12E, 1, true},        // Latin Extended-A: Ā-Į
    {0x132, 0x136, 1, true},        // Ĳ-Ķ (ı and ĸ have no pair)
    {0x139, 0x147, 1, true},        // Ĺ-Ň, shifted by one
    {0x14A, 0x176, 1, true},        // Ŋ-Ŷ (ŉ has no pair)
    {0x179, 0x17D, 1, true},        // Ź-Ž, shifted by one (ſ has no pair)
    {0x391, 0x3A1, 0x20, false},    // Greek Α-Ρ
    {0x3A3, 0x3AB, 0x20, false},    // Σ-Ϋ
    {0x400, 0x40F, 0x50, false},    // Cyrillic Ѐ-Џ
    {0x410, 0x42F, 0x20, false},    // А-Я
    {0xFF21, 0xFF3A, 0x20, false},  // full-width A-Z
};

constexpr unsigned kUpperY = 0x178, kLowerY = 0xFF;           // Ÿ and ÿ, far apart
constexpr unsigned kFinalSigma = 0x3C2, kUpperSigma = 0x3A3;  // ς folds to Σ, Σ to σ

bool InRun(const CasePairs& run, unsigned upper) {
  return upper >= run.first && upper <= run.last && (!run.alternating || (upper - run.first) % 2 == 0);
}

}  // namespace

wchar_t UpperUnit(wchar_t unit) {
  const unsigned u = static_cast<unsigned>(unit);
  if (u == kLowerY) return static_cast<wchar_t>(kUpperY);
  if (u == kFinalSigma) return static_cast<wchar_t>(kUpperSigma);
  for (const CasePairs& run : kCasePairs) {
    if (u >= run.delta && InRun(run, u - run.delta)) return static_cast<wchar_t>(u - run.delta);
  }
  return unit;
}

wchar_t LowerUnit(wchar_t unit) {
  const unsigned u = static_cast<unsigned>(unit);
  if (u == kUpperY) return static_cast<wchar_t>(kLowerY);
  for (const CasePairs& run : kCasePairs) {
    if (InRun(run, u)) return static_cast<wchar_t>(u + run.delta);
  }
  return unit;
}

std::wstring LowerText(std::wstring_view text) {
  std::wstring lower(text);
  for (wchar_t& c : lower) c = LowerUnit(c);
  return lower;
}

bool StartsWithDriveRoot(std::wstring_view path) {
  return path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
         path[1] == L':' && path[2] == L'\\';
}

}  // namespace fw
