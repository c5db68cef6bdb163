// The access key of a control text.
#include <gtest/gtest.h>

#include "text/access_key.h"

TEST(AccessKey, IsTheCharacterAfterASingleAmpersand) {
  struct Case {
    const wchar_t* text;
    wchar_t key;
  };
  // A doubled ampersand stands for itself and is passed over as a pair, so in "&&&X" only the
  // third one marks a key; keys are expected in lower case, 0 for none.
  const Case cases[] = {
      {L"&Refresh", L'r'},
      {L"Up&Date FW", L'd'},
      {L"Quit", 0},
      {L"R&&D", 0},
      {L"R&&D &Now", L'n'},
      {L"trailing &", 0},
      {L"&&&X", L'x'},
      {L"", 0},
      {L"&\u00c9tat", L'\u00e9'},
      {L"\u30ad\u30e3\u30f3\u30bb\u30eb(&C)", L'c'},
  };
  for (const Case& c : cases) EXPECT_EQ(fw::AccessKey(c.text), c.key) << static_cast<int>(c.key);
}
