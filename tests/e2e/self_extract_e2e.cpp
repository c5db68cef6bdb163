// A shipped updater (FW.exe with the sample package's archive behind it) started without
// arguments: it shows no window, unpacks itself straight from its own file into a fresh
// %TEMP%\ZAA_FW_<unique> and relaunches the copy, which shows the language window. One run checks
// all of it, since every start of FW.exe costs a minute under emulated Wine. An earlier
// extraction folder, links and all, is never touched.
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
#include "package/zip_helper.h"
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

TEST(SelfExtract, TheShippedUpdaterUnpacksItselfAndTheCopyShowsTheLanguageWindow) {
  // A private %TEMP% for the updater and the copy it starts (both inherit it), with an earlier
  // extraction folder of read-only files that stays as it is.
  const std::wstring work = fw_e2e::ExecutableDirectory() + L"\\self-extract";
  const std::wstring temp = work + L"\\temp-clean";
  const std::wstring earlier = temp + L"\\ZAA_FW";
  fw::test::RemoveTree(temp);
  CreateDirectoryW(work.c_str(), nullptr);
  ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
  DeleteFileW((work + L"\\Updater.exe").c_str());
  const fw::test::ScopedTempFolder useTemp(temp);

  // The shipped updater: FW.exe followed by the archive of the Data folder beside it.
  const std::wstring updater = fw_e2e::WriteShippedUpdater(work);
  ASSERT_FALSE(updater.empty());

  ASSERT_TRUE(CreateDirectoryW(earlier.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((earlier + L"\\Data").c_str(), nullptr));
  ASSERT_TRUE(WriteText(earlier + L"\\Data\\old.ini", "old"));
  ASSERT_TRUE(WriteText(earlier + L"\\FW.exe", "old program"));
  SetFileAttributesW((earlier + L"\\Data\\old.ini").c_str(), FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW((earlier + L"\\FW.exe").c_str(), FILE_ATTRIBUTE_READONLY);

  auto extractor = fw_e2e::Process::Start(fw_e2e::QuoteArgument(updater));
  ASSERT_TRUE(extractor);
  bool extractorShowedWindow = false;
  const DWORD deadline = GetTickCount() + kStartTimeoutMs;
  while (!extractor->WaitForExit(100) && GetTickCount() < deadline)
    extractorShowedWindow = extractorShowedWindow || !fw_e2e::TopLevelWindows(extractor->Id()).empty();
  ASSERT_FALSE(extractor->IsRunning());
  EXPECT_FALSE(extractorShowedWindow);
  EXPECT_EQ(extractor->ExitCode(), std::optional<DWORD>(0));  // the copy was started

  // The relaunched copy: a dialog of another process, captioned with the language window's text.
  HWND window = fw_e2e::WaitForCopysLanguageWindow(PackageCatalogue());
  StrayProcessGuard copyProcess{window ? fw_e2e::WindowProcessId(window) : 0};
  ASSERT_NE(window, nullptr) << "the relaunched copy showed no language window";
  EXPECT_NE(copyProcess.id, extractor->Id());
  fw_e2e::SaveWindowScreenshot(window, fw_e2e::ScreenshotPath(L"self-extract-language"));

  // The extraction folder: the program image alone, the Data tree beside it, nothing old.
  const std::wstring extracted = fw::test::OnlyExtractionFolderIn(temp);
  EXPECT_EQ(ReadFileBytes(extracted + L"\\FW.exe"), ReadFileBytes(FwExe()));
  EXPECT_EQ(ListTree(extracted + L"\\Data"), ListTree(FwFolder() + L"\\Data"));
  EXPECT_EQ(fw::test::ReadText(earlier + L"\\FW.exe"), "old program");
  EXPECT_TRUE(Exists(earlier + L"\\Data\\old.ini"));
  // No temporary archive: only the two extraction folders are in %TEMP%.
  for (const auto& [path, bytes] : ListTree(temp)) EXPECT_EQ(path.rfind(L"ZAA_FW", 0), 0u);

  ASSERT_TRUE(fw_e2e::PressEscape(window));
  HANDLE copy = OpenProcess(SYNCHRONIZE, FALSE, copyProcess.id);
  if (copy) {
    EXPECT_EQ(WaitForSingleObject(copy, kStartTimeoutMs), WAIT_OBJECT_0);
    CloseHandle(copy);
  }
}

// The folder_links fixture has put an earlier extraction folder in this %TEMP%, with a link to
// a folder outside. No run deletes or reuses an earlier folder: the updater unpacks into a folder
// of its own, starts its copy, and nothing behind the link, nor the link, is touched.
TEST(SelfExtract, AnEarlierFolderWithALinkIsLeftAloneAndNothingBehindItsLinkIsTouched) {
  const std::wstring work = fw_e2e::ExecutableDirectory() + L"\\self-extract";
  const std::wstring temp = work + L"\\temp";
  const std::wstring outside = work + L"\\outside";
  const std::wstring earlier = temp + L"\\ZAA_FW";
  ASSERT_TRUE(Exists(outside + L"\\keep.txt")) << "run the folder_links_for_e2e fixture first";
  const std::wstring link = fw::test::FolderLinkInside(earlier, L"link", outside);
  ASSERT_FALSE(link.empty()) << "no host link is there";
  const auto outsideBefore = ListTree(outside);
  const fw::test::ScopedTempFolder useTemp(temp);
  const std::wstring updater = fw_e2e::WriteShippedUpdater(work);
  ASSERT_FALSE(updater.empty());
  ASSERT_TRUE(WriteText(earlier + L"\\FW.exe", "old program"));

  const fw::test::JournalWatch journal;
  auto extractor = fw_e2e::Process::Start(fw_e2e::QuoteArgument(updater));
  ASSERT_TRUE(extractor);
  bool extractorShowedWindow = false;
  const DWORD deadline = GetTickCount() + kStartTimeoutMs;
  while (!extractor->WaitForExit(100) && GetTickCount() < deadline)
    extractorShowedWindow = extractorShowedWindow || !fw_e2e::TopLevelWindows(extractor->Id()).empty();
  ASSERT_FALSE(extractor->IsRunning());
  EXPECT_FALSE(extractorShowedWindow);
  EXPECT_EQ(extractor->ExitCode(), std::optional<DWORD>(0));
  const std::wstring extracted = fw::test::OnlyExtractionFolderIn(temp);
  EXPECT_TRUE(journal.HasLineWith({"\tnote\tsource=self-extract\twhat=unpacking into " + fw::test::Narrow(extracted)}))
      << journal.Added();
  EXPECT_EQ(ListTree(outside), outsideBefore);
  EXPECT_TRUE(Exists(outside + L"-empty"));
  EXPECT_TRUE(fw::test::IsReparsePoint(link));
  EXPECT_EQ(fw::test::ReadText(earlier + L"\\FW.exe"), "old program");
  // No archive was split off; the copy that started is closed again.
  for (const auto& [path, bytes] : ListTree(temp)) EXPECT_EQ(path.rfind(L"ZAA_FW", 0), 0u) << fw::test::Narrow(path);
  HWND window = fw_e2e::WaitForCopysLanguageWindow(PackageCatalogue());
  StrayProcessGuard copyProcess{window ? fw_e2e::WindowProcessId(window) : 0};
  ASSERT_NE(window, nullptr) << "the relaunched copy showed no language window";
  ASSERT_TRUE(fw_e2e::PressEscape(window));
  HANDLE copy = OpenProcess(SYNCHRONIZE, FALSE, copyProcess.id);
  if (copy) {
    EXPECT_EQ(WaitForSingleObject(copy, kStartTimeoutMs), WAIT_OBJECT_0);
    CloseHandle(copy);
  }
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
  ASSERT_TRUE(fw::ZipFolder(FwFolder() + L"\\Data", archive));
  std::vector<char> shipped = ReadFileBytes(fw_e2e::SimulatorExe());
  const std::vector<char> package = ReadFileBytes(archive);
  shipped.insert(shipped.end(), package.begin(), package.end());
  const std::wstring updater = work + L"\\Updater.exe";
  ASSERT_TRUE(WriteFileBytes(updater, shipped));

  const fw::test::ScopedTempFolder useTemp(temp);
  const fw::test::ScopedVariable failing(L"FW_SIM_FILE_FAILURE", L"1:5:persistent");
  const fw::test::JournalWatch journal;
  auto extractor = fw_e2e::Process::Start(fw_e2e::QuoteArgument(updater));
  ASSERT_TRUE(extractor);
  ASSERT_TRUE(extractor->WaitForExit(kStartTimeoutMs));
  EXPECT_EQ(extractor->ExitCode(), std::optional<DWORD>(1));
  EXPECT_TRUE(
      journal.HasLineWith({"\tsource=self-extract\twhat=the updater's own file could not be opened\terror=5 "}))
      << journal.Added();
  EXPECT_TRUE(ListTree(temp).empty());
}

}  // namespace
