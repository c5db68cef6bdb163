/*
 * Turns decimal text into seconds and seconds into a UTC calendar reading, by integer arithmetic
 * alone, without the system's time functions or time zone. Parsing accepts values far beyond what
 * ZIP can store; the conversion clamps them.
 */
#include "archive/entry_time.h"

#include <limits>

namespace fw {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kEarliest = 315532800;  // 1980-01-01 00:00:00 UTC
constexpr std::int64_t kLatest = 4354819198;   // 2107-12-31 23:59:58 UTC

// Year, month and day of a day count since 1970-01-01 (the proleptic Gregorian calendar).
void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
  // Counts from 0000-03-01 instead, so that a leap day falls at the end of its year. Day 0 becomes
  // 719468: era 4, year of era 369, day of year 306, shifted month 10, which gives 1970-01-01.
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

bool EntryClock::operator==(const EntryClock& other) const {
  return year == other.year && month == other.month && day == other.day && hour == other.hour &&
         minute == other.minute && second == other.second;
}

std::optional<std::int64_t> ParseSourceDateEpoch(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Tested before multiplying, as signed overflow is undefined: after 922337203685477580 a 7
    // still fits and an 8 is refused.
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

EntryClock ClockFromEpoch(std::int64_t seconds) {
  // Clamping comes first, so the division and remainder below work on a positive number.
  if (seconds < kEarliest) seconds = kEarliest;
  if (seconds > kLatest) seconds = kLatest;
  EntryClock clock;
  CivilFromDays(seconds / kSecondsPerDay, clock.year, clock.month, clock.day);
  const std::int64_t ofDay = seconds % kSecondsPerDay;
  clock.hour = int(ofDay / 3600);
  clock.minute = int(ofDay / 60 % 60);
  clock.second = int(ofDay % 60);
  return clock;
}

}  // namespace fw
