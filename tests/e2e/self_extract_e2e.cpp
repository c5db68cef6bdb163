// A shipped updater (FW.exe with the sample package's archive behind it) started without
// arguments: it shows no window, unpacks itself straight from its own file into a fresh
// ZAA_FW_<unique> in the system's temporary folder, relaunches the copy, which shows the language
// window, waits for it and removes its folder. One run checks all of it, since every start of
// FW.exe costs a minute under emulated Wine. An earlier extraction folder's links are never
// followed.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "../windows/folder_link.h"
#include "../windows/journal_watch.h"
#include "../windows/scoped_variable.h"
#include "../windows/extraction_folders.h"
#include "../windows/test_files.h"
#include "dialog_actions.h"
#include "../windows/archive_files.h"
#include "process.h"
#include "product_files.h"
#include "screenshot.h"
#include "updater_start.h"
#include "window_finder.h"

namespace {

constexpr DWORD kStartTimeoutMs = 300000;

using fw::test::Exists;
using fw::test::ListTree;
using fw::test::ReadFileBytes;
using fw::test::WriteFileBytes;
using fw::test::WriteText;

using fw_e2e::FwExe;
using fw_e2e::FwFolder;

// The catalogue of the package the updater carries.
std::wstring PackageCatalogue() { return FwFolder() + L"\\Data\\info.ini"; }

using fw_e2e::StrayProcessGuard;

// The extraction folders in the system's root but `except`.
std::vector<std::wstring> FoldersBut(const std::wstring& except) {
  std::vector<std::wstring> folders;
  for (const std::wstring& folder : fw::test::ExtractionFoldersIn(fw::test::SystemExtractionRoot()))
    if (folder != except) folders.push_back(folder);
  return folders;
}

TEST(SelfExtract, TheShippedUpdaterUnpacksItselfWaitsForItsCopyAndLeavesNothing) {
  // A %TMP% of the user's for the updater and the copy it starts (both inherit it), and a %TEMP%
  // that names no folder at all: neither is asked, nothing goes there or below the updater's
  // current folder. In the system's root an earlier folder of read-only files, made as a user may make one
  // there, stays as it is.
  const std::wstring work = fw_e2e::ExecutableDirectory() + L"\\self-extract";
  const std::wstring temp = work + L"\\temp-clean";
  const std::wstring root = fw::test::SystemExtractionRoot();
  const std::wstring earlier = root + L"\\ZAA_FW_00000002EARLIER";
  fw::test::RemoveTree(temp);
  fw::test::RemoveTree(earlier);
  CreateDirectoryW(work.c_str(), nullptr);
  ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
  DeleteFileW((work + L"\\Updater.exe").c_str());
  const fw::test::ScopedTempFolder useTemp(temp);
  const fw::test::ScopedVariable undefined(L"TEMP", L"%FW_NO_SUCH_VARIABLE%\\temp");

  // The shipped updater: FW.exe followed by the archive of the Data folder beside it.
  const std::wstring updater = fw_e2e::WriteShippedUpdater(work);
  ASSERT_FALSE(updater.empty());

  ASSERT_TRUE(CreateDirectoryW(earlier.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((earlier + L"\\Data").c_str(), nullptr));
  ASSERT_TRUE(WriteText(earlier + L"\\Data\\old.ini", "old"));
  ASSERT_TRUE(WriteText(earlier + L"\\FW.exe", "old program"));
  SetFileAttributesW((earlier + L"\\Data\\old.ini").c_str(), FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW((earlier + L"\\FW.exe").c_str(), FILE_ATTRIBUTE_READONLY);

  const fw::test::JournalWatch journal;
  fw_e2e::StartOptions options;
  options.workingDirectory = work;
  auto extractor = fw_e2e::Process::Start(fw_e2e::QuoteArgument(updater), options);
  ASSERT_TRUE(extractor);

  // The relaunched copy: a dialog of another process, captioned with the language window's text.
  HWND window = fw_e2e::WaitForCopysLanguageWindow(PackageCatalogue());
  StrayProcessGuard copyProcess{window ? fw_e2e::WindowProcessId(window) : 0};
  ASSERT_NE(window, nullptr) << "the relaunched copy showed no language window";
  EXPECT_NE(copyProcess.id, extractor->Id());
  // The updater waits for its copy, holding its folder, and shows nothing.
  EXPECT_TRUE(extractor->IsRunning());
  EXPECT_TRUE(fw_e2e::TopLevelWindows(extractor->Id()).empty());
  fw_e2e::SaveWindowScreenshot(window, fw_e2e::ScreenshotPath(L"self-extract-language"));

  // The extraction folder: the program image alone, the Data tree beside it, nothing old.
  const std::vector<std::wstring> folders = FoldersBut(earlier);
  ASSERT_EQ(folders.size(), 1u);
  const std::wstring extracted = folders.front();
  EXPECT_TRUE(journal.HasLineWith({"\tnote\tsource=self-extract\twhat=unpacking into " + fw::test::Narrow(extracted)}))
      << journal.Added();
  EXPECT_EQ(ReadFileBytes(extracted + L"\\FW.exe"), ReadFileBytes(FwExe()));
  EXPECT_EQ(ListTree(extracted + L"\\Data"), ListTree(FwFolder() + L"\\Data"));
  // No temporary archive, and nothing in the user's folders.
  EXPECT_TRUE(ListTree(temp).empty());
  EXPECT_EQ(GetFileAttributesW((work + L"\\%FW_NO_SUCH_VARIABLE%").c_str()), INVALID_FILE_ATTRIBUTES);

  fw_e2e::CancelCopy(window);
  EXPECT_EQ(fw_e2e::WaitForUpdaterEnd(*extractor), std::optional<DWORD>(0));  // the copy was started
  EXPECT_FALSE(Exists(extracted));
  EXPECT_EQ(fw::test::ReadText(earlier + L"\\FW.exe"), "old program");
  EXPECT_TRUE(Exists(earlier + L"\\Data\\old.ini"));
  SetFileAttributesW((earlier + L"\\Data\\old.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
  SetFileAttributesW((earlier + L"\\FW.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
  fw::test::RemoveTree(earlier);
}

// The extraction_leftovers fixture has put an earlier extraction folder in the system's root, with
// host links to a file and a folder outside (named so that no other test takes it for one; here it
// is named as a run names its folder). Two runs of one updater (each start costs a minute under
// the emulator; ExtractionCleanup makes five in-process): each starts its copy, waits for it and
// removes its own folder, so that none of theirs remains; the earlier folder, its links and
// what lies behind them are never followed. (Wine reports the user as the owner of every folder,
// so no earlier folder there reads as one an elevated run made, and this one stays whole; the
// removal of such a folder, links and all, is shown in ExtractionCleanup.)
TEST(SelfExtract, RunsLeaveNoFolderAndALinkInAnEarlierFolderIsNeverFollowed) {
  const std::wstring work = fw_e2e::ExecutableDirectory() + L"\\self-extract";
  const std::wstring outside = work + L"\\outside";
  const std::wstring root = fw::test::SystemExtractionRoot();
  const std::wstring planted = root + L"\\FW_TEST_LINKED";
  const std::wstring earlier = root + L"\\ZAA_FW_00000001LINKED";
  ASSERT_TRUE(Exists(outside + L"\\keep.txt")) << "run the extraction_leftovers_for_e2e fixture first";
  ASSERT_TRUE(MoveFileExW(planted.c_str(), earlier.c_str(), 0)) << GetLastError();
  const auto outsideBefore = ListTree(outside);
  const std::wstring updater = fw_e2e::WriteShippedUpdater(work);
  ASSERT_FALSE(updater.empty());

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    auto extractor = fw_e2e::Process::Start(fw_e2e::QuoteArgument(updater));
    ASSERT_TRUE(extractor);
    HWND window = fw_e2e::WaitForCopysLanguageWindow(PackageCatalogue());
    StrayProcessGuard copyProcess{window ? fw_e2e::WindowProcessId(window) : 0};
    ASSERT_NE(window, nullptr) << "the relaunched copy showed no language window";
    EXPECT_EQ(FoldersBut(earlier).size(), 1u);
    fw_e2e::CancelCopy(window);
    EXPECT_EQ(fw_e2e::WaitForUpdaterEnd(*extractor), std::optional<DWORD>(0));
    EXPECT_TRUE(FoldersBut(earlier).empty());
  }
  EXPECT_EQ(ListTree(outside), outsideBefore);
  EXPECT_EQ(fw::test::ReadText(outside + L"\\keep.txt"), "not ours");
  EXPECT_TRUE(fw::test::IsReparsePoint(earlier + L"\\folder-link"));
  EXPECT_TRUE(Exists(earlier + L"\\file-link"));
  EXPECT_TRUE(MoveFileExW(earlier.c_str(), planted.c_str(), 0)) << GetLastError();
}

// The simulator build can fail a chosen call of its file-system layer (FW.exe cannot: the peer
// check looks for the hook). An updater made of FW_sim.exe whose every file-system call fails with
// "access denied" ends with exit code 1, journals the step with that error, and makes nothing.
TEST(SelfExtract, TheSimulatorBuildWithItsFileSystemFailingEndsWithExitCodeOneAndSaysWhy) {
  const std::wstring work = fw_e2e::ExecutableDirectory() + L"\\self-extract-failing";
  const std::wstring temp = work + L"\\temp";
  fw::test::RemoveTree(work);
  ASSERT_TRUE(CreateDirectoryW(work.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
  const std::wstring archive = work + L"\\package.zip";
  ASSERT_FALSE(fw::test::PackFolderToFile(FwFolder() + L"\\Data", archive).Failed());
  std::vector<char> shipped = ReadFileBytes(fw_e2e::SimulatorExe());
  const std::vector<char> package = ReadFileBytes(archive);
  shipped.insert(shipped.end(), package.begin(), package.end());
  const std::wstring updater = work + L"\\Updater.exe";
  ASSERT_TRUE(WriteFileBytes(updater, shipped));

  const fw::test::ScopedTempFolder useTemp(temp);
  const auto rootBefore = fw::test::ExtractionFoldersIn(fw::test::SystemExtractionRoot());
  const fw::test::ScopedVariable failing(L"FW_SIM_FILE_FAILURE", L"1:5:persistent");
  const fw::test::JournalWatch journal;
  auto extractor = fw_e2e::Process::Start(fw_e2e::QuoteArgument(updater));
  ASSERT_TRUE(extractor);
  ASSERT_TRUE(extractor->WaitForExit(kStartTimeoutMs));
  EXPECT_EQ(extractor->ExitCode(), std::optional<DWORD>(1));
  EXPECT_TRUE(journal.HasLineWith({"\tsource=self-extract\twhat=the updater's own file could not be opened\terror=5 "}))
      << journal.Added();
  EXPECT_TRUE(ListTree(temp).empty());
  EXPECT_EQ(fw::test::ExtractionFoldersIn(fw::test::SystemExtractionRoot()), rootBefore);
}

}  // namespace
