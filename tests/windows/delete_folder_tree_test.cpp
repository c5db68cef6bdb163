// Deleting a folder tree on real files: read-only, hidden and system files go, and a junction
// inside is removed itself while the folder it points to keeps its content.
#include <gtest/gtest.h>
#include <windows.h>

#include "folder_link.h"
#include "package/delete_folder_tree.h"
#include "test_files.h"

namespace {

using fw::test::Exists;
using fw::test::ScratchFolder;
using fw::test::WriteText;

TEST(DeleteFolderTree, RemovesEverythingBelowWhateverItsAttributes) {
  ScratchFolder scratch(L"delete-tree");
  const std::wstring tree = scratch / L"ZAA_FW";
  ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((tree + L"\\Data").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((tree + L"\\Data\\FW").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((tree + L"\\empty").c_str(), nullptr));
  const struct { const wchar_t* path; DWORD attributes; } files[] = {
      {L"\\FW.exe", FILE_ATTRIBUTE_READONLY},
      {L"\\Data\\info.ini", FILE_ATTRIBUTE_HIDDEN},
      {L"\\Data\\FW\\ver.txt", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY},
      {L"\\Data\\plain.txt", FILE_ATTRIBUTE_NORMAL},
  };
  for (const auto& file : files) {
    ASSERT_TRUE(WriteText(tree + file.path, "x"));
    ASSERT_TRUE(SetFileAttributesW((tree + file.path).c_str(), file.attributes));
  }
  EXPECT_TRUE(fw::DeleteFolderTree(tree));
  EXPECT_FALSE(Exists(tree));

  EXPECT_FALSE(fw::DeleteFolderTree(tree));  // nothing there any more
  EXPECT_FALSE(fw::DeleteFolderTree(L""));
}

TEST(DeleteFolderTree, AJunctionIsRemovedAndItsTargetKeepsItsContent) {
  ScratchFolder scratch(L"delete-junction");
  const std::wstring outside = scratch / L"outside";
  const std::wstring tree = scratch / L"ZAA_FW";
  ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((outside + L"\\sub").c_str(), nullptr));
  ASSERT_TRUE(WriteText(outside + L"\\keep.txt", "not ours"));
  ASSERT_TRUE(WriteText(outside + L"\\sub\\keep2.txt", "not ours either"));
  SetFileAttributesW((outside + L"\\keep.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
  ASSERT_TRUE(WriteText(tree + L"\\FW.exe", "x"));
  ASSERT_TRUE(fw::test::MakeJunction(tree + L"\\link", outside));
  ASSERT_TRUE(fw::test::IsReparsePoint(tree + L"\\link"));
  ASSERT_TRUE(Exists(tree + L"\\link\\keep.txt"));  // the junction leads outside

  EXPECT_TRUE(fw::DeleteFolderTree(tree));
  EXPECT_FALSE(Exists(tree));
  EXPECT_TRUE(Exists(outside + L"\\keep.txt"));
  EXPECT_TRUE(Exists(outside + L"\\sub\\keep2.txt"));
  SetFileAttributesW((outside + L"\\keep.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
