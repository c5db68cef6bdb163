/*
 * Checks which names pass as one plain folder name: empty names, "." and "..", separators and
 * colons are refused, while "..x" passes because its dots begin a longer name.
 */
#include "update/model_name.h"

#include <gtest/gtest.h>

namespace {

TEST(ModelName, OneFolderNameOnly) {
  struct Case {
    const wchar_t* name;
    bool plain;
  };
  const Case cases[] = {
      {L"Quorvel KX-310", true},
      {L"KX 310 (v2).x", true},
      {L"..x", true},
      {L"", false},
      {L".", false},
      {L"..", false},
      {L"..\\Data", false},
      {L"a/b", false},
      {L"C:x", false},
      {L"\\\\server\\share", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fw::IsPlainFolderName(c.name), c.plain) << '"' << std::wstring(c.name).size() << '"';
}

}  // namespace
