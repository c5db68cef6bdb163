// The storage-card file operations with real finds, copies and deletes under Wine, on a
// simulated card (the test prefix's C: drive, reported by the simulated port as the card).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "model_folder.h"
#include "storage_card.h"
#include "update/card_files.h"

namespace {

using fw::update_test::ModelFolder;
using fw::update_test::PatternBytes;
using Names = std::vector<std::wstring>;

Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CopyFirmwareFiles, CopiesEveryFileButTheVersionFileWhateverItsCase) {
  for (const wchar_t* versionName : {L"ver.txt", L"VER.TXT", L"Ver.Txt"}) {
    ModelFolder model(L"Card Copy Model");
    model.Add(versionName, {'0', '.', '4', '0'});
    model.Add(L"Image_V1.BIN", PatternBytes(70000));
    model.Add(L"exe.ico", PatternBytes(300, 3));
    model.AddFolder(L"extra");
    fw::update_test::WriteBytes(model.Folder() + L"extra\\inside.bin", PatternBytes(10));
    fw_sim::StorageCard card;

    ASSERT_EQ(fw::CopyFirmwareFiles(model.Model(), card.Drive()), fw::kUpdateDone) << versionName;
    EXPECT_EQ(Sorted(card.RootFiles()), (Names{L"Image_V1.BIN", L"exe.ico"})) << versionName;  // names as listed
    EXPECT_EQ(card.ReadRootFile(L"Image_V1.BIN"), PatternBytes(70000));
    EXPECT_EQ(card.ReadRootFile(L"exe.ico"), PatternBytes(300, 3));
    EXPECT_EQ(::GetFileAttributesW((card.Folder() + L"extra").c_str()),
              INVALID_FILE_ATTRIBUTES);  // not copied, not entered
  }
}

TEST(CopyFirmwareFiles, ReplacesAFileOfTheSameNameOnTheCard) {
  ModelFolder model(L"Card Replace Model");
  model.Add(L"fw.bin", PatternBytes(5000));
  fw_sim::StorageCard card;
  fw::update_test::WriteBytes(card.Folder() + L"fw.bin", PatternBytes(90000, 9));  // older and longer

  ASSERT_EQ(fw::CopyFirmwareFiles(model.Model(), card.Drive()), fw::kUpdateDone);
  EXPECT_EQ(card.ReadRootFile(L"fw.bin"), PatternBytes(5000));
  EXPECT_EQ(card.RootFiles(), (Names{L"fw.bin"}));  // no partial copy left beside it
}

TEST(CopyFirmwareFiles, EmptyFolderIsACopyFailureMissingFolderIsMissing) {
  fw_sim::StorageCard card;
  {
    ModelFolder empty(L"Card Empty Model");
    empty.Add(L"ver.txt", {'1'});  // the version file alone is nothing to copy
    empty.AddFolder(L"sub");
    fw::StepFailure failure;
    EXPECT_EQ(fw::CopyFirmwareFiles(empty.Model(), card.Drive(), &failure), fw::kUpdateCardCopyFailed);
    EXPECT_EQ(failure.strStep, L"find a file to copy in " + empty.Folder());
    EXPECT_EQ(failure.systemError, DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(card.RootFiles().empty());
  }
  fw::StepFailure failure;
  EXPECT_EQ(fw::CopyFirmwareFiles(L"Card Empty Model", card.Drive(), &failure), fw::kUpdateModelFolderMissing);
  EXPECT_EQ(failure.systemError, DWORD(ERROR_PATH_NOT_FOUND)) << "the search's own error";
  EXPECT_EQ(fw::CopyFirmwareFiles(L"No Such Model", card.Drive()), fw::kUpdateModelFolderMissing);
}

// A card file that cannot be replaced fails the copy with the file and the system error; the
// card keeps its old file, whole, and no partial copy.
TEST(CopyFirmwareFiles, FileTheCardDoesNotTakeFailsTheCopyAndKeepsTheOldFile) {
  struct Case {
    const char* what;
    void (*spoil)(fw_sim::StorageCard& card, HANDLE* held);
    const wchar_t* step;  // the failing step's start
  };
  const Case cases[] = {
      {"file name taken by a folder (write-protected)",
       [](fw_sim::StorageCard& card, HANDLE*) {
         ::DeleteFileW((card.Folder() + L"fw.bin").c_str());
         card.SetReadOnly({L"fw.bin"});
       },
       L"replace C:\\fw.bin with its new copy"},
      {"old file held open without sharing",
       [](fw_sim::StorageCard& card, HANDLE* held) {
         *held =
             ::CreateFileW((card.Folder() + L"fw.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
       },
       L"replace C:\\fw.bin with its new copy"},
      {"partial name taken by a folder", [](fw_sim::StorageCard& card, HANDLE*) { card.SetReadOnly({L"fw.bin.~fw"}); },
       L"copy "},
  };
  for (const Case& c : cases) {
    ModelFolder model(L"Card Refusing Model");
    model.Add(L"ver.txt", {'1'});
    model.Add(L"fw.bin", PatternBytes(4000));
    fw_sim::StorageCard card;
    fw::update_test::WriteBytes(card.Folder() + L"fw.bin", PatternBytes(3000, 5));  // the card's old file
    HANDLE held = INVALID_HANDLE_VALUE;
    c.spoil(card, &held);

    fw::StepFailure failure;
    EXPECT_EQ(fw::CopyFirmwareFiles(model.Model(), card.Drive(), &failure), fw::kUpdateCardCopyFailed) << c.what;
    EXPECT_EQ(failure.strStep.rfind(c.step, 0), 0u) << c.what;
    EXPECT_NE(failure.strStep.find(L"fw.bin"), std::wstring::npos) << c.what << ": the file is named";
    EXPECT_NE(failure.systemError, 0u) << c.what;
    if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
    card.SetWritable();
    const Names left = card.RootFiles();
    EXPECT_TRUE(left.empty() || left == Names{L"fw.bin"}) << c.what << ": no partial copy left";
    if (!left.empty()) EXPECT_EQ(card.ReadRootFile(L"fw.bin"), PatternBytes(3000, 5)) << c.what;
  }
}

// The card leaves after the first file: the second fails, named, with the error of a medium
// that is gone; the first stays whole.
TEST(CopyFirmwareFiles, CardLeavingDuringTheCopyFailsItAtTheNextFile) {
  ModelFolder model(L"Card Leaving Model");
  model.Add(L"a.bin", PatternBytes(70000));
  model.Add(L"b.ico", PatternBytes(300, 3));
  fw_sim::StorageCard card;
  card.LeaveAfterAnswers(1);

  fw::StepFailure failure;
  EXPECT_EQ(fw::CopyFirmwareFiles(model.Model(), card.Drive(), &failure), fw::kUpdateCardCopyFailed);
  EXPECT_EQ(failure.systemError, DWORD(ERROR_NOT_READY));
  const Names copied = card.RootFiles();
  ASSERT_EQ(copied.size(), 1u);
  const std::wstring second = copied[0] == L"a.bin" ? L"b.ico" : L"a.bin";
  EXPECT_EQ(failure.strStep, L"copy C:\\" + second + L": the card has left");
  EXPECT_EQ(card.ReadRootFile(copied[0]), fw::update_test::ReadBytes(model.Folder() + copied[0]));
}

// A read-only package file (a package on a CD) gives a writable card file, which the next
// update can replace.
TEST(CopyFirmwareFiles, ReadOnlyPackageFileGivesAWritableCardFile) {
  ModelFolder model(L"Card Read-only Source Model");
  model.Add(L"fw.bin", PatternBytes(6000));
  const std::wstring source = model.Folder() + L"fw.bin";
  ASSERT_TRUE(::SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_READONLY));
  fw_sim::StorageCard card;
  for (int update = 1; update <= 2; ++update) {
    fw::StepFailure failure;
    EXPECT_EQ(fw::CopyFirmwareFiles(model.Model(), card.Drive(), &failure), fw::kUpdateDone)
        << "update " << update << ": " << std::string(failure.strStep.begin(), failure.strStep.end());
    EXPECT_EQ(::GetFileAttributesW((card.Folder() + L"fw.bin").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(card.RootFiles(), (Names{L"fw.bin"}));
  }
  ::SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_NORMAL);  // so the folder can go
}

// A model name is one folder name: one that climbs out of Data\FW finds nothing.
TEST(CopyFirmwareFiles, ModelNameThatLeavesThePackageFindsNothing) {
  ModelFolder model(L"Card Escape Model");
  model.Add(L"fw.bin", PatternBytes(100));
  fw_sim::StorageCard card;
  for (const wchar_t* name : {L"..\\FW\\Card Escape Model", L"../FW/Card Escape Model", L"..", L""}) {
    EXPECT_EQ(fw::CopyFirmwareFiles(name, card.Drive()), fw::kUpdateModelFolderMissing) << name;
    EXPECT_EQ(fw::FindFirmwareImage(name), L"") << name;
  }
  EXPECT_TRUE(card.RootFiles().empty());
}

TEST(IsDriveWritable, ReadOnlyCardRefusesTheProbe) {
  fw_sim::StorageCard card;
  card.SetReadOnly();
  EXPECT_FALSE(fw::IsDriveWritable(card.Drive()));
}

TEST(IsDriveWritable, ProbesWithTouchFileAndLeavesNothing) {
  fw_sim::StorageCard card;
  EXPECT_TRUE(fw::IsDriveWritable(card.Drive()));
  EXPECT_TRUE(card.RootFiles().empty());

  fw::update_test::WriteBytes(card.Folder() + L"~touch", PatternBytes(50));  // stale probe: overwritten and removed
  EXPECT_TRUE(fw::IsDriveWritable(card.Drive()));
  EXPECT_TRUE(card.RootFiles().empty());

  EXPECT_FALSE(fw::IsDriveWritable(L"R:"));  // no such drive
}

TEST(FindFirmwareImage, FirstBinFileOfTheFolder) {
  ModelFolder model(L"Card Image Model");
  EXPECT_EQ(fw::FindFirmwareImage(model.Model()), L"");  // empty folder
  model.AddFolder(L"folder.bin");
  model.Add(L"ver.txt", {'1'});
  EXPECT_EQ(fw::FindFirmwareImage(model.Model()), L"");  // only a folder matches
  model.Add(L"Image.BIN", PatternBytes(10));
  EXPECT_EQ(fw::FindFirmwareImage(model.Model()), model.Folder() + L"Image.BIN");  // any letter case
  EXPECT_EQ(fw::FindFirmwareImage(L"No Such Model"), L"");
}

TEST(FindFirmwareImage, TwoImagesGiveTheFirstListedAndBothAreCopied) {
  ModelFolder model(L"Card Two Images Model");
  model.Add(L"a.bin", PatternBytes(10));
  model.Add(L"b.bin", PatternBytes(20));
  WIN32_FIND_DATAW entry{};
  HANDLE search = ::FindFirstFileW((model.Folder() + L"*.bin").c_str(), &entry);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  const std::wstring first = entry.cFileName;
  ::FindClose(search);
  EXPECT_EQ(fw::FindFirmwareImage(model.Model()), model.Folder() + first);

  fw_sim::StorageCard card;
  ASSERT_EQ(fw::CopyFirmwareFiles(model.Model(), card.Drive()), fw::kUpdateDone);
  EXPECT_EQ(Sorted(card.RootFiles()), (Names{L"a.bin", L"b.bin"}));
}

}  // namespace
