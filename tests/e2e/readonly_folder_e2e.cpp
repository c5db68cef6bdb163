// Folders the tool cannot write (CTest's fixture makes them: tests/e2e/readonly_folder.py, named
// in FW_READONLY_DIR): an updater on such a medium unpacks into %TEMP% and runs, and the builder
// asked to write its output there fails with exit code 1 and writes nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "../windows/extraction_folders.h"
#include "../windows/test_files.h"
#include "message_box.h"
#include "process.h"
#include "product_files.h"
#include "updater_start.h"
#include "window_finder.h"

namespace {

using fw::test::Exists;
using fw::test::ListTree;
using fw::test::RemoveTree;

// Empty when the variable is not set, as in a run outside CTest; both tests assert on that first,
// before they build a path from it.
std::wstring ReadOnlyDir() { return fw_e2e::PathFromEnvironment(L"FW_READONLY_DIR"); }

// True when no file can be created in `folder`.
bool CannotWriteIn(const std::wstring& folder) {
  const std::wstring probe = folder + L"\\probe.txt";
  // CREATE_NEW makes the probe a real attempt to add a file, so what counts is whether the write
  // works and not what the folder's attributes say.
  HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  ::CloseHandle(file);
  ::DeleteFileW(probe.c_str());
  // The probe could be created, so the folder is writable. The handle was opened with share mode 0
  // and has to be closed before the delete can succeed.
  return false;
}

TEST(ReadOnlyFolder, AnUpdaterInAFolderItCannotWriteUnpacksIntoTheSystemsTempAndRuns) {
  ASSERT_FALSE(ReadOnlyDir().empty()) << "run through CTest (the read-only folder fixture)";
  const std::wstring folder = ReadOnlyDir() + L"\\updater";
  ASSERT_TRUE(CannotWriteIn(folder));
  const std::wstring temp = fw_e2e::ExecutableDirectory() + L"\\readonly-temp";
  RemoveTree(temp);
  ::CreateDirectoryW(temp.c_str(), nullptr);
  const fw::test::ScopedTempFolder useTemp(temp);

  fw_e2e::StartOptions options;
  options.workingDirectory = folder;
  auto extractor = fw_e2e::Process::Start(fw_e2e::QuoteArgument(folder + L"\\Updater.exe"), options);
  ASSERT_TRUE(extractor);
  HWND window = fw_e2e::WaitForCopysLanguageWindow(fw_e2e::FwFolder() + L"\\Data\\info.ini");
  fw_e2e::StrayProcessGuard copy{window ? fw_e2e::WindowProcessId(window) : 0};
  ASSERT_NE(window, nullptr) << "the unpacked copy showed no language window";
  const std::wstring extracted = fw_e2e::RunsExtractionFolder();
  EXPECT_TRUE(Exists(extracted + L"\\FW.exe"));
  EXPECT_EQ(ListTree(extracted + L"\\Data"), ListTree(fw_e2e::FwFolder() + L"\\Data"));
  EXPECT_EQ(ListTree(folder).size(), 1u);  // the updater alone, as it was
  EXPECT_TRUE(ListTree(temp).empty());     // nothing in the user's %TEMP%
  fw_e2e::CancelCopy(window);
  EXPECT_EQ(fw_e2e::WaitForUpdaterEnd(*extractor), std::optional<DWORD>(0));
  EXPECT_FALSE(Exists(extracted));
}

TEST(ReadOnlyFolder, TheBuildersOutputOntoAFolderItCannotWriteFailsWithExitCodeOne) {
  ASSERT_FALSE(ReadOnlyDir().empty()) << "run through CTest (the read-only folder fixture)";
  const std::wstring folder = ReadOnlyDir() + L"\\output";
  ASSERT_TRUE(CannotWriteIn(folder));
  auto builder = fw_e2e::Process::Start(
      fw_e2e::JoinCommandLine({fw_e2e::FwExe(), L"-zip", fw_e2e::FwFolder() + L"\\Data", folder + L"\\Updater.exe"}));
  ASSERT_TRUE(builder);
  const DWORD deadline = ::GetTickCount() + fw_e2e::kUpdaterTimeoutMs;
  // The builder may report its failure in a message box and wait for an answer, so each turn gives
  // it 100 ms to end and then presses OK on whatever it shows. Waiting for the box to go keeps the
  // next turn from answering the same box twice.
  while (!builder->WaitForExit(100) && ::GetTickCount() < deadline)
    for (const fw_e2e::MessageBoxInfo& box : fw_e2e::ListMessageBoxes({builder->Id()})) {
      fw_e2e::PostCommand(box.handle, IDOK);
      fw_e2e::WaitForWindowGone(box.handle, 10000);
    }
  // A builder still running at the deadline fails here as well, as it has no exit code of 1 to
  // show.
  EXPECT_EQ(builder->ExitCode(), std::optional<DWORD>(1));
  EXPECT_TRUE(ListTree(folder).empty());
}

}  // namespace
