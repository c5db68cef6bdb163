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

    ASSERT_TRUE(fw::CopyFirmwareFiles(model.Model(), card.Drive())) << versionName;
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

  ASSERT_TRUE(fw::CopyFirmwareFiles(model.Model(), card.Drive()));
  EXPECT_EQ(card.ReadRootFile(L"fw.bin"), PatternBytes(5000));
}

TEST(CopyFirmwareFiles, EmptyFolderIsTrueMissingFolderIsFalse) {
  fw_sim::StorageCard card;
  {
    ModelFolder empty(L"Card Empty Model");
    EXPECT_TRUE(fw::CopyFirmwareFiles(empty.Model(), card.Drive()));
    EXPECT_TRUE(card.RootFiles().empty());
  }
  EXPECT_FALSE(fw::CopyFirmwareFiles(L"Card Empty Model", card.Drive()));
  EXPECT_FALSE(fw::CopyFirmwareFiles(L"No Such Model", card.Drive()));
}

TEST(CopyFirmwareFiles, ReadOnlyCardFailsEveryCopySilently) {
  ModelFolder model(L"Card Read-only Model");
  model.Add(L"ver.txt", {'1'});
  model.Add(L"fw.bin", PatternBytes(4000));
  model.Add(L"exe.ico", PatternBytes(100));
  fw_sim::StorageCard card;
  card.SetReadOnly({L"fw.bin", L"exe.ico"});

  EXPECT_TRUE(fw::CopyFirmwareFiles(model.Model(), card.Drive()));
  EXPECT_TRUE(card.RootFiles().empty());
  EXPECT_FALSE(fw::IsDriveWritable(card.Drive()));
}

// A model name is one folder name: one that climbs out of Data\FW finds nothing.
TEST(CopyFirmwareFiles, ModelNameThatLeavesThePackageFindsNothing) {
  ModelFolder model(L"Card Escape Model");
  model.Add(L"fw.bin", PatternBytes(100));
  fw_sim::StorageCard card;
  for (const wchar_t* name : {L"..\\FW\\Card Escape Model", L"../FW/Card Escape Model", L"..", L""}) {
    EXPECT_FALSE(fw::CopyFirmwareFiles(name, card.Drive())) << name;
    EXPECT_EQ(fw::FindFirmwareImage(name), L"") << name;
  }
  EXPECT_TRUE(card.RootFiles().empty());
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
  ASSERT_TRUE(fw::CopyFirmwareFiles(model.Model(), card.Drive()));
  EXPECT_EQ(Sorted(card.RootFiles()), (Names{L"a.bin", L"b.bin"}));
}

}  // namespace
