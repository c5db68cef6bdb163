// Deleting a folder tree on real files: read-only, hidden and system files go, and a junction
// inside is removed itself while the folder it points to keeps its content.
#include <gtest/gtest.h>
#include <windows.h>

#include "dialog_driver.h"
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
  const struct {
    const wchar_t* path;
    DWORD attributes;
  } files[] = {
      {L"\\FW.exe", FILE_ATTRIBUTE_READONLY},
      {L"\\Data\\info.ini", FILE_ATTRIBUTE_HIDDEN},
      {L"\\Data\\FW\\ver.txt", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY},
      {L"\\Data\\plain.txt", FILE_ATTRIBUTE_NORMAL},
  };
  for (const auto& file : files) {
    ASSERT_TRUE(WriteText(tree + file.path, "x"));
    ASSERT_TRUE(SetFileAttributesW((tree + file.path).c_str(), file.attributes));
  }
  EXPECT_FALSE(fw::DeleteFolderTree(tree).Failed());
  EXPECT_FALSE(Exists(tree));

  EXPECT_EQ(fw::DeleteFolderTree(tree).systemError, ERROR_FILE_NOT_FOUND);  // nothing there any more
  EXPECT_TRUE(fw::DeleteFolderTree(L"").Failed());
}

// A file that cannot go is the failure reported, with the error of its own call, and the rest of
// the tree goes all the same.
TEST(DeleteFolderTree, TheFirstFailureComesBackWithItsCallsError) {
  ScratchFolder scratch(L"delete-tree-held");
  const std::wstring tree = scratch / L"ZAA_FW";
  ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((tree + L"\\Data").c_str(), nullptr));
  ASSERT_TRUE(WriteText(tree + L"\\Data\\held.ini", "x"));
  ASSERT_TRUE(WriteText(tree + L"\\FW.exe", "x"));
  HANDLE held = CreateFileW((tree + L"\\Data\\held.ini").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const fw::StepFailure failure = fw::DeleteFolderTree(tree);
  CloseHandle(held);
  EXPECT_TRUE(failure.Failed());
  EXPECT_EQ(failure.systemError, DWORD(ERROR_SHARING_VIOLATION));
  EXPECT_NE(failure.strStep.find(L"held.ini"), std::wstring::npos) << fw::test::Narrow(failure.strStep);
  EXPECT_FALSE(Exists(tree + L"\\FW.exe"));
  EXPECT_TRUE(Exists(tree + L"\\Data\\held.ini"));

  // A file where the folder is expected is not deleted.
  ASSERT_TRUE(WriteText(scratch / L"file", "x"));
  EXPECT_EQ(fw::DeleteFolderTree(scratch / L"file").systemError, DWORD(ERROR_DIRECTORY));
  EXPECT_TRUE(Exists(scratch / L"file"));
}

// The tree and the folders outside come from make_folder_links.py (fixture folder_links), as
// Wine cannot make a junction or a symbolic link itself; on Windows junctions are made here.
TEST(DeleteFolderTree, LinksAreNeverFollowedAndWhatTheyPointToStays) {
  const std::wstring root = fw::test::EnvironmentValue(L"FW_PEER_DIR") + L"\\links";
  const std::wstring outside = root + L"\\outside";
  const std::wstring emptyOutside = root + L"\\outside-empty";
  const std::wstring tree = root + L"\\ZAA_FW";
  ASSERT_TRUE(Exists(outside + L"\\keep.txt")) << "run the folder_links fixture first";
  ASSERT_TRUE(Exists(emptyOutside));
  CreateDirectoryW(tree.c_str(), nullptr);
  const std::wstring link = fw::test::FolderLinkInside(tree, L"link", outside);
  const std::wstring emptyLink = fw::test::FolderLinkInside(tree, L"empty-link", emptyOutside);
  ASSERT_FALSE(link.empty()) << "no junction could be made and no host link is there";
  ASSERT_FALSE(emptyLink.empty());
  ASSERT_TRUE(Exists(link + L"\\keep.txt"));  // the link leads outside
  ASSERT_TRUE(WriteText(tree + L"\\FW.exe", "x"));
  ASSERT_TRUE(SetFileAttributesW((tree + L"\\FW.exe").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CreateDirectoryW((tree + L"\\Data").c_str(), nullptr));
  ASSERT_TRUE(WriteText(tree + L"\\Data\\info.ini", "x"));

  const fw::StepFailure failure = fw::DeleteFolderTree(tree);
  const bool removed = !failure.Failed();
  // Nothing outside is touched: not the content, not the folders, not even an empty one, which
  // a removal through the link would take.
  EXPECT_TRUE(Exists(outside + L"\\keep.txt"));
  EXPECT_TRUE(Exists(outside + L"\\sub\\keep2.txt"));
  EXPECT_TRUE(Exists(emptyOutside));
  // Everything of the tree's own is gone.
  EXPECT_FALSE(Exists(tree + L"\\FW.exe"));
  EXPECT_FALSE(Exists(tree + L"\\Data"));
  if (fw::test::RunningUnderWine()) {
    // Wine cannot remove a host link itself: it stays, and so does the folder holding it.
    EXPECT_FALSE(removed);
    EXPECT_NE(failure.strStep.find(L"link"), std::wstring::npos) << fw::test::Narrow(failure.strStep);
    EXPECT_TRUE(fw::test::IsReparsePoint(link));
  } else {
    EXPECT_TRUE(removed);
    EXPECT_FALSE(Exists(link));
    EXPECT_FALSE(Exists(tree));
  }
}

TEST(DeleteFolderTree, AFolderThatIsItselfALinkIsNotEmptied) {
  const std::wstring root = fw::test::EnvironmentValue(L"FW_PEER_DIR") + L"\\links";
  const std::wstring outside = root + L"\\outside";
  ASSERT_TRUE(Exists(outside + L"\\keep.txt")) << "run the folder_links fixture first";
  CreateDirectoryW((root + L"\\ZAA_FW").c_str(), nullptr);
  const std::wstring link = fw::test::FolderLinkInside(root + L"\\ZAA_FW", L"link", outside);
  ASSERT_FALSE(link.empty());
  EXPECT_EQ(!fw::DeleteFolderTree(link).Failed(), !fw::test::RunningUnderWine());
  EXPECT_TRUE(Exists(outside + L"\\keep.txt"));
  EXPECT_TRUE(Exists(outside + L"\\sub\\keep2.txt"));
}

}  // namespace
