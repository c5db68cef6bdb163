// The storage-card file operations with real finds, copies and deletes under Wine, on a
// simulated card (the test prefix's C: drive, reported by the simulated port as the card).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "../sim/file_failure_sim.h"
#include "model_folder.h"
#include "storage_card.h"
#include "update/card_files.h"
#include "win/file_system.h"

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

// The card leaves after the first file is copied: the second fails, named, with the error of a
// medium that is gone; no file was renamed yet, so the card keeps what it had (here: nothing).
TEST(CopyFirmwareFiles, CardLeavingDuringTheCopyFailsItAtTheNextFileBeforeAnyRename) {
  ModelFolder model(L"Card Leaving Model");
  model.Add(L"a.bin", PatternBytes(70000));
  model.Add(L"b.ico", PatternBytes(300, 3));
  WIN32_FIND_DATAW entry{};
  HANDLE search = ::FindFirstFileW((model.Folder() + L"*").c_str(), &entry);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  std::wstring second;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"a.bin" || name == L"b.ico") second = name;  // the last one listed
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  fw_sim::StorageCard card;
  card.LeaveAfterAnswers(1);

  fw::StepFailure failure;
  EXPECT_EQ(fw::CopyFirmwareFiles(model.Model(), card.Drive(), &failure), fw::kUpdateCardCopyFailed);
  EXPECT_EQ(failure.systemError, DWORD(ERROR_NOT_READY));
  EXPECT_EQ(failure.strStep, L"copy C:\\" + second + L": the card has left");
  EXPECT_TRUE(card.RootFiles().empty()) << "the first file's partial copy is taken away again";
}

// A card file that is read-only (set by its user, or copied with its attributes by another tool
// from a read-only package file) is replaced all the same. Windows refuses to move a file over a
// read-only one, and so does the tests' file-system seam; Wine alone would let it through.
TEST(CopyFirmwareFiles, ReadOnlyCardFileIsReplaced) {
  ModelFolder model(L"Card Read-only Target Model");
  model.Add(L"fw.bin", PatternBytes(6000));
  model.Add(L"exe.ico", PatternBytes(300, 3));
  fw_sim::StorageCard card;
  fw::update_test::WriteBytes(card.Folder() + L"fw.bin", PatternBytes(9000, 9));
  fw::update_test::WriteBytes(card.Folder() + L"notes.txt", PatternBytes(40, 1));  // not the package's
  fw::update_test::WriteBytes(card.Folder() + L"probe.tmp", PatternBytes(10, 2));
  for (const wchar_t* name : {L"fw.bin", L"notes.txt"})
    ASSERT_TRUE(::SetFileAttributesW((card.Folder() + name).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_EQ(fw::fs::MoveFileTo(card.Folder() + L"probe.tmp", card.Folder() + L"fw.bin", MOVEFILE_REPLACE_EXISTING),
            DWORD(ERROR_ACCESS_DENIED))
      << "the seam refuses a replacement of a read-only file";
  ::DeleteFileW((card.Folder() + L"probe.tmp").c_str());

  fw::StepFailure failure;
  EXPECT_EQ(fw::CopyFirmwareFiles(model.Model(), card.Drive(), &failure), fw::kUpdateDone)
      << std::string(failure.strStep.begin(), failure.strStep.end()) << " " << failure.systemError;
  EXPECT_EQ(card.ReadRootFile(L"fw.bin"), PatternBytes(6000));
  EXPECT_EQ(card.ReadRootFile(L"exe.ico"), PatternBytes(300, 3));
  EXPECT_EQ(::GetFileAttributesW((card.Folder() + L"fw.bin").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_NE(::GetFileAttributesW((card.Folder() + L"notes.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u)
      << "only the file being replaced is changed";
  EXPECT_EQ(Sorted(card.RootFiles()), (Names{L"exe.ico", L"fw.bin", L"notes.txt"}));
  for (const std::wstring& name : card.RootFiles())  // so the card can take them away
    ::SetFileAttributesW((card.Folder() + name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Every file is copied beside its card file before the first rename. A failure at the second of
// two files: at its copy, the card keeps both old files; at its rename, the first is new, the
// second old, and the step lists the file already replaced. No partial copy stays either way.
TEST(CopyFirmwareFiles, FailureAtTheSecondOfTwoFilesLeavesTheCardAsItWasOrNamesWhatWasReplaced) {
  const struct {
    const char* what;
    fw::FileSystemCall call;
    bool firstReplaced;
  } cases[] = {
      {"copy of the second file", fw::FileSystemCall::kCopyFile, false},
      {"rename of the second file", fw::FileSystemCall::kMoveFile, true},
  };
  const std::vector<std::uint8_t> oldBytes[] = {PatternBytes(8000, 21), PatternBytes(500, 23)};
  const std::vector<std::uint8_t> newBytes[] = {PatternBytes(7000, 31), PatternBytes(600, 33)};
  const wchar_t* const names[] = {L"a.bin", L"b.ico"};
  for (const auto& c : cases) {
    ModelFolder model(L"Card Second File Model");
    fw_sim::StorageCard card;
    for (int i = 0; i < 2; ++i) model.Add(names[i], newBytes[i]);
    const auto putOldFiles = [&] {
      for (int i = 0; i < 2; ++i) fw::update_test::WriteBytes(card.Folder() + names[i], oldBytes[i]);
    };
    putOldFiles();

    // A run without a failure tells the number of the call to fail and the order of the files.
    std::vector<fw_sim::RecordedFileCall> recorded;
    {
      fw_sim::ScopedFileFailure record(0, 0);
      ASSERT_EQ(fw::CopyFirmwareFiles(model.Model(), card.Drive()), fw::kUpdateDone) << c.what;
      recorded = record.Recorded();
    }
    std::vector<std::uint64_t> numbers;
    std::vector<std::wstring> paths;
    for (size_t i = 0; i < recorded.size(); ++i) {
      if (recorded[i].call != c.call) continue;
      numbers.push_back(i + 1);
      paths.push_back(recorded[i].strPath);
    }
    ASSERT_EQ(numbers.size(), 2u) << c.what;
    const int first = paths[0].find(names[0]) != std::wstring::npos ? 0 : 1;
    const int second = 1 - first;
    putOldFiles();

    fw::StepFailure failure;
    {
      fw_sim::ScopedFileFailure inject(numbers[1], ERROR_WRITE_PROTECT);
      EXPECT_EQ(fw::CopyFirmwareFiles(model.Model(), card.Drive(), &failure), fw::kUpdateCardCopyFailed) << c.what;
      EXPECT_TRUE(inject.Injected()) << c.what;
    }
    EXPECT_EQ(failure.systemError, DWORD(ERROR_WRITE_PROTECT)) << c.what;
    EXPECT_EQ(Sorted(card.RootFiles()), (Names{L"a.bin", L"b.ico"})) << c.what << ": no partial copy left";
    EXPECT_EQ(card.ReadRootFile(names[first]), c.firstReplaced ? newBytes[first] : oldBytes[first]) << c.what;
    EXPECT_EQ(card.ReadRootFile(names[second]), oldBytes[second]) << c.what;
    const std::wstring secondPath = L"C:\\" + std::wstring(names[second]);
    if (c.firstReplaced) {
      EXPECT_EQ(failure.strStep,
                L"replace " + secondPath + L" with its new copy (already replaced: C:\\" + names[first] + L")");
    } else {
      EXPECT_EQ(failure.strStep.rfind(L"copy " + model.Folder() + names[second], 0), 0u) << c.what;
      EXPECT_EQ(failure.strStep.find(L"already replaced"), std::wstring::npos) << c.what;
    }
  }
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
