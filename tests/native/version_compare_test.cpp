#include <gtest/gtest.h>

#include <optional>

#include "discovery/version_compare.h"

namespace fw {
namespace {

TEST(IsUpdatable, LessOrEqualInSinglePrecision) {
  struct Case {
    const wchar_t* installed;
    const wchar_t* package;
    bool updatable;
  };
  const Case cases[] = {
      {L"0.40", L"0.40", true},  // equal counts
      {L"0.41", L"0.40", false},
      {L"1.10", L"1.9", true},  // numbers, not version parts: 1.1 < 1.9
      {L"0.40", L"", false},    // empty package text reads 0
      {L"", L"", true},
      {L"abc", L"0.40", true},  // not a number: 0
      {L"abc", L"-0.1", false},
      {L"V1.2", L"0.1", true},          // no leading number: 0
      {L" 0.50xyz", L"0.5", true},      // leading blanks skipped, trailing rest ignored
      {L"1e1", L"9", false},            // exponent read: 10
      {L"1e", L"1", true},              // an exponent without digits is not part of the number
      {L"0.1000000001", L"0.1", true},  // equal once rounded to single precision
      {L"+.5", L"0.5", true},
      {L".", L"-1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsUpdatable(c.installed, c.package), c.updatable) << "'" << c.installed << "' vs '" << c.package << "'";
}

TEST(CompareVersionParts, WholeNumbersPartByPart) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    std::optional<int> order;
  };
  const Case cases[] = {
      {L"0.40", L"0.40", 0},
      {L"1.10", L"1.9", 1},  // 10 > 9, where a fraction reads 1.1 < 1.9
      {L"1.9", L"1.10", -1},
      {L"0.41", L"0.40", 1},
      {L"0.4", L"0.40", -1},  // whole numbers: 4 < 40
      {L"1.2", L"1.2.0", 0},  // a missing part counts as 0
      {L"1.2", L"1.2.1", -1},
      {L"2", L"1.99", 1},
      {L"007.1", L"7.1", 0},                                      // leading zeros do not count
      {L"12345678901234567890.1", L"12345678901234567889.9", 1},  // no overflow
      {L" 0.50 beta", L"0.50", 0},  // leading blanks skipped, the rest after the version ignored
      {L"1.2.", L"1.2", 0},         // a point without a number after it ends the version
      {L"1..2", L"1", 0},
      {L"abc", L"0.40", std::nullopt},  // no version at all
      {L"0.40", L"", std::nullopt},
      {L"V1.2", L"1.2", std::nullopt},
      {L"-1", L"1", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareVersionParts(c.a, c.b), c.order) << "'" << c.a << "' vs '" << c.b << "'";
    // The same order read the other way round.
    const std::optional<int> reverse = c.order ? std::optional<int>(-*c.order) : std::nullopt;
    EXPECT_EQ(CompareVersionParts(c.b, c.a), reverse) << "'" << c.b << "' vs '" << c.a << "'";
  }
}

TEST(LeadingDecimal, ReadsOnlyTheDecimalForm) {
  EXPECT_DOUBLE_EQ(LeadingDecimal(L"1.25.3"), 1.25);
  EXPECT_DOUBLE_EQ(LeadingDecimal(L"0x10"), 0.0);  // no hexadecimal
  EXPECT_DOUBLE_EQ(LeadingDecimal(L"-2.5e-1z"), -0.25);
  EXPECT_DOUBLE_EQ(LeadingDecimal(L"\t\n3"), 3.0);
}

}  // namespace
}  // namespace fw
