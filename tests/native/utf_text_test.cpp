// The order of names in a packed folder (an NTFS listing's) and the UTF-8 conversions the
// native builder and the pure core share.
#include "text/utf_text.h"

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

TEST(NameOrder, UpperCaseOfTheCommonScripts) {
  // Units without a capital in this order map to themselves: "_", 0xF7 and 0x65E5, and also 0x131,
  // which must not become "I". The final sigma 0x3C2 shares its capital 0x3A3 with the ordinary
  // one.
  const std::pair<char16_t, char16_t> pairs[] = {
      {u'a', u'A'},   {u'z', u'Z'},   {u'Z', u'Z'},   {u'_', u'_'},     {0xE9, 0xC9},    {0xF7, 0xF7},
      {0xFF, 0x178},  {0x101, 0x100}, {0x13A, 0x139}, {0x17E, 0x17D},   {0x131, 0x131},  {0x3B1, 0x391},
      {0x3C2, 0x3A3}, {0x43F, 0x41F}, {0x451, 0x401}, {0xFF41, 0xFF21}, {0x65E5, 0x65E5}};
  for (const auto& [lower, upper] : pairs) EXPECT_EQ(fw::UpperForNameOrder(lower), upper) << int(lower);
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
