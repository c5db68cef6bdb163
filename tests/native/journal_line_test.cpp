#include <gtest/gtest.h>

#include <string>

#include "journal/journal_line.h"

namespace {

TEST(JournalLine, OneLineOfTabSeparatedFieldsWhateverTheValuesHold) {
  EXPECT_EQ(fw::FormatJournalLine("2026-12-14 21:05:09 +01:00", "update",
                                  {{"model", "KX-310"}, {"drive", "E:"}, {"error", "0"}}),
            "2026-12-14 21:05:09 +01:00\tupdate\tmodel=KX-310\tdrive=E:\terror=0\r\n");
  // A device's text with line ends, tabs and other controls must not split the line or a field.
  EXPECT_EQ(fw::FormatJournalLine("t", "update", {{"model", "KX\r\n310\tb\x01\x7f"}}),
            "t\tupdate\tmodel=KX  310 b  \r\n");
  // UTF-8 passes unchanged.
  EXPECT_EQ(fw::FormatJournalLine("t", "failure", {{"what", "\xE6\x9B\xB4\xE6\x96\xB0"}}),
            "t\tfailure\twhat=\xE6\x9B\xB4\xE6\x96\xB0\r\n");
}

TEST(JournalLine, TheErrorFieldSaysWhenNoSystemCallFailed) {
  // Error 0 is no failure of a system call, whatever the system's words for it ("Success.").
  EXPECT_EQ(fw::FormatSystemErrorField(0, "Success."), "0 no system error");
  EXPECT_EQ(fw::FormatSystemErrorField(0, ""), "0 no system error");
  EXPECT_EQ(fw::FormatSystemErrorField(5, "Access is denied."), "5 Access is denied.");
  EXPECT_EQ(fw::FormatSystemErrorField(0xE0000001u, ""), "3758096385");  // no words for it
}

TEST(JournalLine, CapKeepsTheNewestHalfFromALineStart) {
  const std::string line(9, 'x');  // 10 bytes with its line end
  std::string content;
  for (char c = 'a'; c < 'a' + 10; ++c) content += std::string(9, c) + "\n";  // 100 bytes, 10 lines
  struct Case {
    const char* what;
    std::size_t incoming, cap;
    std::string expected;
  };
  const Case cases[] = {
      {"room left: everything stays", 10, 110, content},
      {"cut inside a line: that line goes", 11, 110, content.substr(50)},  // 55-byte tail starts mid-line
      {"cut at a line start: kept as is", 11, 100, content.substr(50)},
      {"no line start in the tail: nothing stays", 1, 8, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fw::JournalKeptTail(content, c.incoming, c.cap), c.expected) << c.what;
  // Whatever is kept leaves room for the new line under the real cap.
  const std::string big(fw::kJournalCapBytes, 'y');
  EXPECT_LE(fw::JournalKeptTail(big, line.size(), fw::kJournalCapBytes).size() + line.size(), fw::kJournalCapBytes);
}

TEST(JournalLine, StampCarriesTheOffsetFromUtc) {
  EXPECT_EQ(fw::FormatJournalStamp(2026, 12, 14, 21, 5, 9, 60), "2026-12-14 21:05:09 +01:00");
  EXPECT_EQ(fw::FormatJournalStamp(2026, 1, 2, 3, 4, 5, -210), "2026-01-02 03:04:05 -03:30");
  EXPECT_EQ(fw::FormatJournalStamp(2026, 1, 2, 3, 4, 5, 0), "2026-01-02 03:04:05 +00:00");
}

}  // namespace
