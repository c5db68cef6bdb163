#include "archive/entry_name.h"

#include <gtest/gtest.h>

#include "archive/folder_tree_rule.h"

namespace {

TEST(EntryName, IsTheRootNameAndThePathBelowItWithForwardSlashes) {
  struct Case {
    const wchar_t* full;
    const wchar_t* root;
    const wchar_t* rootName;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"C:\\pkg\\Data\\FW\\Quorvel KX-310\\ver.txt", L"C:\\pkg\\Data", L"Data", L"Data/FW/Quorvel KX-310/ver.txt"},
      {L"C:\\pkg\\Data\\info.ini", L"C:\\pkg\\Data", L"Data", L"Data/info.ini"},
      {L"C:\\pkg\\Data\\FW", L"C:\\pkg\\Data", L"Data", L"Data/FW"},
      {L"Data\\FW\\\u00e9t\u00e9.bin", L"Data", L"Data", L"Data/FW/\u00e9t\u00e9.bin"},
      // Odd roots must not read outside the path: the name is then at most the whole path.
      {L"x", L"C:\\very\\long\\root", L"root", L"x"},
  };
  for (const Case& c : cases) EXPECT_EQ(fw::MakeEntryName(c.full, c.root, c.rootName), c.expected);
}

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

TEST(FolderTreeRule, LinksAreRemovedThemselvesAndNeverEntered) {
  using fw::TreeEntryAction;
  struct Case {
    const wchar_t* name;
    std::uint32_t attributes;
    TreeEntryAction expected;
  };
  const Case cases[] = {
      {L".", 0x10, TreeEntryAction::kSkip},
      {L"..", 0x10, TreeEntryAction::kSkip},
      {L"Data", 0x10, TreeEntryAction::kDeleteSubtree},
      {L"Data", 0x10 | 0x01, TreeEntryAction::kDeleteSubtree},          // read-only folder
      {L"junction", 0x10 | 0x400, TreeEntryAction::kRemoveLinkFolder},  // junction or folder link
      {L"junction", 0x10 | 0x400 | 0x01, TreeEntryAction::kRemoveLinkFolder},
      {L"FW.exe", 0x20, TreeEntryAction::kDeleteFile},
      {L"ro.txt", 0x01 | 0x02 | 0x04, TreeEntryAction::kDeleteFile},   // read-only, hidden, system
      {L"file-link", 0x400 | 0x20, TreeEntryAction::kRemoveLinkFile},  // the link goes, not its target
  };
  for (const Case& c : cases) EXPECT_EQ(fw::DecideTreeEntry(c.name, c.attributes), c.expected) << c.attributes;
}

}  // namespace
