#include "archive/entry_name.h"

#include <gtest/gtest.h>

namespace {

TEST(EntryName, SafeNamesLandBelowTheDestination) {
  struct Case {
    const char* name;
    const char* path;
    bool folder;
  };
  const Case cases[] = {
      {"Data/info.ini", "Data\\info.ini", false},
      {"Data/FW/", "Data\\FW", true},
      {"Data\\FW\\ver.txt", "Data\\FW\\ver.txt", false},  // both slash kinds separate
      {"./Data//FW/./x.bin", "Data\\FW\\x.bin", false},   // "." and empty components drop out
      {"Data/FW/Quorvel KX-310/QuorvelKX310_FW_V0.40.bin", "Data\\FW\\Quorvel KX-310\\QuorvelKX310_FW_V0.40.bin",
       false},
      {"..a/b..", "..a\\b..", false},  // dots inside a name do not climb
      {"CONFIG/console.txt", "CONFIG\\console.txt", false},
      {"\xc3\xa9t\xc3\xa9.txt", "\xc3\xa9t\xc3\xa9.txt", false},
      {"COM\xc2\xb4", "COM\xc2\xb4", false},  // an acute accent is no superscript digit
      {"LPT\xc2\xb9x", "LPT\xc2\xb9x", false},
      {"COM10", "COM10", false},
  };
  for (const Case& c : cases) {
    const auto target = fw::ConfineEntryName(c.name);
    ASSERT_TRUE(target) << c.name;
    EXPECT_EQ(target->relativePath, c.path) << c.name;
    EXPECT_EQ(target->isFolder, c.folder) << c.name;
  }
}

TEST(EntryName, NamesThatLeaveTheDestinationOrOpenADeviceAreRefused) {
  const char* const refused[] = {
      "../x",
      "..\\x",
      "C:\\x",
      "C:x",
      "c:/x",
      "\\x",
      "/x",
      "//server/share/x",
      "\\\\?\\C:\\x",
      "a/../../x",
      "a/..",
      "a\\..\\..\\x",
      "a/.../x",
      "a/.. /x",
      "a/. ./x",
      "a/ /x",
      "file.txt:stream",
      "NUL",
      "a/con.txt",
      "a/COM1",
      "lpt9.log",
      "a/CONOUT$",
      "COM\xc2\xb9",  // COM¹, COM², LPT³: Windows reads the superscripts as port digits
      "a/com\xc2\xb2.txt",
      "LPT\xc2\xb3 .log",
      "",
      "/",
      "./",
      "a\001b",
  };
  for (const char* name : refused) EXPECT_FALSE(fw::ConfineEntryName(name)) << name;
  // An embedded NUL cannot travel through a C string: check it on the whole view.
  EXPECT_FALSE(fw::ConfineEntryName(std::string_view("a\0/../../x", 10)));
}

}  // namespace
