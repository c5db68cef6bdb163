#include <gtest/gtest.h>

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

TEST(LeadingDecimal, ReadsOnlyTheDecimalForm) {
  EXPECT_DOUBLE_EQ(LeadingDecimal(L"1.25.3"), 1.25);
  EXPECT_DOUBLE_EQ(LeadingDecimal(L"0x10"), 0.0);  // no hexadecimal
  EXPECT_DOUBLE_EQ(LeadingDecimal(L"-2.5e-1z"), -0.25);
  EXPECT_DOUBLE_EQ(LeadingDecimal(L"\t\n3"), 3.0);
}

}  // namespace
}  // namespace fw
