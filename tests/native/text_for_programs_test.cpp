// The texts the tool writes for other programs: JSON strings and command-line arguments.
#include <gtest/gtest.h>

#include "text/command_line_text.h"
#include "text/json_text.h"

namespace fw {
namespace {

TEST(JsonString, EscapesQuotesBackslashesAndControlCharactersOnly) {
  struct Case {
    std::string text;
    std::string json;
  };
  // The zero byte needs the constructor with a length; built from a plain literal, the string
  // would end before it and test the empty text again.
  const Case cases[] = {
      {"", "\"\""},
      {"KX-310", "\"KX-310\""},
      {"a\"b", "\"a\\\"b\""},
      {"C:\\r.json", "\"C:\\\\r.json\""},
      {"l1\nl2\r\t", "\"l1\\nl2\\r\\t\""},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {std::string("\0", 1), "\"\\u0000\""},
      {"\x7f/", "\"\x7f/\""},
      {"Sch\xc3\xa4"
       "rfe \xe6\x96\x87",
       "\"Sch\xc3\xa4"
       "rfe \xe6\x96\x87\""},  // UTF-8 as it is
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

// Backslashes are doubled only where a quote follows. In a\"b c the one backslash becomes two and
// the quote gets its own, three in all, while those inside C:\My Reports\r.json stay single.
TEST(QuoteCommandArgument, ReadBackUnchangedByTheWindowsRules) {
  struct Case {
    std::wstring argument;
    std::wstring quoted;
  };
  const Case cases[] = {
      {L"-quiet", L"-quiet"},
      {L"C:\\r.json", L"C:\\r.json"},
      {L"", L"\"\""},
      {L"C:\\My Reports\\r.json", L"\"C:\\My Reports\\r.json\""},
      {L"C:\\My Reports\\", L"\"C:\\My Reports\\\\\""},  // a closing quote after a backslash
      {L"a\"b", L"\"a\\\"b\""},
      {L"a\\\"b c", L"\"a\\\\\\\"b c\""},
      {L"tab\there", L"\"tab\there\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteCommandArgument(c.argument), c.quoted);
  // Each argument is quoted on its own and joined with one blank, so only the path that contains a
  // blank gets quotes.
  EXPECT_EQ(JoinCommandArguments({L"C:\\T\\FW.exe", L"-report", L"C:\\a b\\r.json"}),
            L"C:\\T\\FW.exe -report \"C:\\a b\\r.json\"");
}

}  // namespace
}  // namespace fw
