// The time an archive entry carries: a clock reading as ZIP stores it (the DOS date and time,
// 1980 to 2107, in two-second steps), taken from the file or, for a reproducible build, from
// SOURCE_DATE_EPOCH. Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace fw {

// The environment variable of reproducible builds: every entry gets that moment.
constexpr char kSourceDateEpochVariable[] = "SOURCE_DATE_EPOCH";

struct EntryClock {
  int year = 1980;
  int month = 1;  // 1-12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool operator==(const EntryClock& other) const;
};

// The seconds a SOURCE_DATE_EPOCH value names: decimal digits only (no sign, blank or other
// character), at most the seconds a 64-bit signed number holds. Anything else names none.
std::optional<std::int64_t> ParseSourceDateEpoch(std::string_view text);

// The UTC clock reading of `seconds` after 1970, clamped to what ZIP can store: 1980-01-01
// 00:00:00 at the earliest, 2107-12-31 23:59:58 at the latest.
EntryClock ClockFromEpoch(std::int64_t seconds);

}  // namespace fw
