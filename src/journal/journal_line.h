// The text of the update journal: one line per event, tab-separated "name=value" fields after a
// time stamp, UTF-8. Pure, so the line rules and the cap are tested natively.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw {

constexpr std::size_t kJournalCapBytes = 1024 * 1024;

using JournalFields = std::vector<std::pair<std::string, std::string>>;

// "<stamp>\t<kind>\tname=value\t...\r\n". Control characters in values (a device's text may
// hold any byte) become spaces, so one event stays one line and one field.
std::string FormatJournalLine(std::string_view stamp, std::string_view kind, const JournalFields& fields);

// The value of an "error" field: the system error's number and the system's words for it
// ("5 Access is denied."), the number alone when the system has none. Error 0 names no failed
// system call, whatever the system calls it ("Success."): "0 no system error".
std::string FormatSystemErrorField(std::uint32_t error, std::string_view systemMessage);

// What the journal keeps before `incoming` more bytes are appended: all of `content` while the
// sum stays within `cap`; else its newest part of at most cap / 2 bytes, starting at a line start.
std::string_view JournalKeptTail(std::string_view content, std::size_t incoming, std::size_t cap);

// "2026-12-14 21:05:09 +01:00": local time and its offset from UTC in minutes.
std::string FormatJournalStamp(int year, int month, int day, int hour, int minute, int second, int utcOffsetMinutes);

}  // namespace fw
