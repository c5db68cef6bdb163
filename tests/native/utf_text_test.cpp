// The order of names in a packed folder (an NTFS listing's) and the UTF-8 conversions the
// native builder and the pure core share.
#include "text/utf_text.h"

#include "text/wide_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// value() throws on text that isn't valid UTF-8, so a broken literal in a test ends that test
// instead of being compared as something else.
std::u16string U16(const char* utf8) { return fw::Utf16FromUtf8(utf8).value(); }

TEST(NameOrder, FoldersSortAsAnNtfsListingDoes) {
  // Upper-cased unit by unit: "_" (0x5F) after the letters, "a" with "A", and so on.
  std::vector<std::string> names = {"info.ini", "FW", "additional.ini", "a_b", "AB",     "ab.txt", "Zeta", "élan",
                                    "Émile",    "ÿ",  "Яблоко",         "яма", "~tilde", "1.bin",  "[x]",  "ž",
                                    "Ž1"};
  // The names are converted for each comparison because the order is defined on UTF-16 units,
  // while the vector keeps UTF-8 for readable failure output.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return fw::NameComesBefore(U16(a.c_str()), U16(b.c_str()));
  });
  // "ÿ" sorts by its capital 0x178 and therefore just before "ž" with 0x17D; "élan" precedes
  // "Émile" because both start with 0xC9 and L comes before M.
  const std::vector<std::string> expected = {"1.bin",    "AB",   "ab.txt", "additional.ini", "a_b",  "FW",
                                             "info.ini", "Zeta", "[x]",    "~tilde",         "élan", "Émile",
                                             "ÿ",        "ž",    "Ž1",     "Яблоко",         "яма"};
  EXPECT_EQ(names, expected);
}

// When the upper-cased names are equal, the original units decide: "R" (0x52) comes before "r"
// (0x72). A name must not come before itself, as std::sort needs a strict order. Length counts
// before case, so "ab" precedes "ABC".
TEST(NameOrder, NamesEqualButForCaseStillHaveOneOrder) {
  EXPECT_TRUE(fw::NameComesBefore(u"README", u"readme"));
  EXPECT_FALSE(fw::NameComesBefore(u"readme", u"README"));
  EXPECT_FALSE(fw::NameComesBefore(u"same", u"same"));
  EXPECT_TRUE(fw::NameComesBefore(u"ab", u"ABC"));
}

// The one case fold, both ways: pairs in each script it knows, the letters without a pair, and
// the two pairs that lie apart (ÿ and Ÿ; ς, which folds to Σ, whose lower case is σ).
TEST(CaseFold, UpperAndLowerOfTheCommonScripts) {
  const struct {
    wchar_t unit, upper, lower;
  } cases[] = {
      {L'a', L'A', L'a'},       {L'Z', L'Z', L'z'},       {L'_', L'_', L'_'},       {0xE9, 0xC9, 0xE9},
      {0xC9, 0xC9, 0xE9},       {0xF7, 0xF7, 0xF7},       {0xD7, 0xD7, 0xD7},       {0xFF, 0x178, 0xFF},
      {0x178, 0x178, 0xFF},     {0x101, 0x100, 0x101},    {0x100, 0x100, 0x101},    {0x13A, 0x139, 0x13A},
      {0x139, 0x139, 0x13A},    {0x17E, 0x17D, 0x17E},    {0x17D, 0x17D, 0x17E},    {0x131, 0x131, 0x131},
      {0x130, 0x130, 0x130},    {0x149, 0x149, 0x149},    {0x3B1, 0x391, 0x3B1},    {0x3C2, 0x3A3, 0x3C2},
      {0x3A3, 0x3A3, 0x3C3},    {0x43F, 0x41F, 0x43F},    {0x451, 0x401, 0x451},    {0x401, 0x401, 0x451},
      {0xFF41, 0xFF21, 0xFF41}, {0xFF21, 0xFF21, 0xFF41}, {0x65E5, 0x65E5, 0x65E5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fw::UpperUnit(c.unit), c.upper) << int(c.unit);
    EXPECT_EQ(fw::LowerUnit(c.unit), c.lower) << int(c.unit);
  }
  // Lower-casing never moves a unit out of its fold: text lowered compares as it was.
  for (unsigned u = 0; u <= 0xFFFF; ++u) {
    const auto unit = static_cast<wchar_t>(u);
    ASSERT_EQ(fw::UpperUnit(fw::LowerUnit(unit)), fw::UpperUnit(unit)) << u;
  }
  EXPECT_EQ(fw::LowerText(L"Quorvel \u0178\u00C9\u0416 KX"), L"quorvel \u00FF\u00E9\u0436 kx");
}

TEST(Utf8Text, ConversionsKeepEveryCharacterAndRefuseWhatIsNoUtf8) {
  const std::string text = "Data/FW/Quorvel KX-310/\xC3\xA9t\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x93\xB7";
  EXPECT_EQ(fw::Utf8FromWide(fw::WideFromUtf8(text)), text);
  // A character above U+FFFF becomes a surrogate pair: U+1F4F7 less 0x10000 is 0xF4F7, whose upper
  // bits 0x3D give 0xD83D and lower ten bits 0xF7 give 0xDCF7.
  EXPECT_EQ(U16("\xF0\x9F\x93\xB7"), (std::u16string{0xD83D, 0xDCF7}));
  // In turn: an overlong form, an encoded surrogate, a byte that never occurs in UTF-8, a sequence
  // cut short and a value above U+10FFFF.
  for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xFF", "abc\xE6\x97", "\xF4\x90\x80\x80"})
    EXPECT_FALSE(fw::Utf16FromUtf8(bad).has_value()) << bad;
  // The wide conversion replaces a bad byte with U+FFFD instead of refusing the text. The literal
  // is split because "b" is a hexadecimal digit and would otherwise join the escape.
  EXPECT_EQ(fw::WideFromUtf8("a\xFF"
                             "b"),
            L"a\uFFFDb");
}

}  // namespace
