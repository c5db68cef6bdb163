// SOURCE_DATE_EPOCH: which values name a moment, and the clock reading each entry then carries,
// clamped to what ZIP can store.
#include "archive/entry_time.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(EntryTime, OnlyWholeNonNegativeNumbersNameAMoment) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> seconds;
  };
  const Case cases[] = {
      {"1700000000", 1700000000},
      {"0", 0},
      {"000315532800", 315532800},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},  // past 64 bits
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"1.5", std::nullopt},
      {"1e9", std::nullopt},
      {"0x10", std::nullopt},
      {"yesterday", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(fw::ParseSourceDateEpoch(c.text), c.seconds) << '"' << c.text << '"';
}

TEST(EntryTime, TheMomentInUtcClampedToTheDosRange) {
  struct Case {
    std::int64_t seconds;
    fw::EntryClock clock;
  };
  const Case cases[] = {
      {1700000000, {2023, 11, 14, 22, 13, 20}},
      {951782400, {2000, 2, 29, 0, 0, 0}},      // a leap day
      {4107542399, {2100, 2, 28, 23, 59, 59}},  // 2100 has no leap day
      {315532800, {1980, 1, 1, 0, 0, 0}},       // the earliest DOS time
      {315532799, {1980, 1, 1, 0, 0, 0}},       // before: clamped
      {0, {1980, 1, 1, 0, 0, 0}},
      {4354819198, {2107, 12, 31, 23, 59, 58}},  // the latest DOS time
      {4354819199, {2107, 12, 31, 23, 59, 58}},  // after: clamped
      {INT64_MAX, {2107, 12, 31, 23, 59, 58}},
  };
  for (const Case& c : cases) {
    const fw::EntryClock clock = fw::ClockFromEpoch(c.seconds);
    EXPECT_TRUE(clock == c.clock) << c.seconds << ": " << clock.year << '-' << clock.month << '-' << clock.day << ' '
                                  << clock.hour << ':' << clock.minute << ':' << clock.second;
  }
}

}  // namespace
