// FW.exe as a process where its start cannot go on: the single-instance guard cannot be made. It
// ends without a window, with exit code 1 and a line in the update journal. (The shipped updater
// no longer asks %TEMP%: SelfExtract.TheShippedUpdaterUnpacksItselfWaitsForItsCopyAndLeavesNothing
// names an unusable one.)
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "../windows/journal_watch.h"
#include "../windows/scoped_variable.h"
#include "../windows/test_files.h"
#include "package/zip_helper.h"
#include "process.h"
#include "product_files.h"
#include "window_finder.h"

namespace {

constexpr DWORD kStartTimeoutMs = 240000;

using fw::test::ReadFileBytes;
using fw::test::WriteFileBytes;

using fw_e2e::FwExe;

// Runs the command line to its end; it must show no window. Its exit code, or nothing.
std::optional<DWORD> RunWithoutWindow(const std::wstring& commandLine) {
  auto process = fw_e2e::Process::Start(commandLine);
  if (!process) {
    ADD_FAILURE() << "cannot start FW.exe";
    return std::nullopt;
  }
  bool sawWindow = false;
  const DWORD deadline = GetTickCount() + kStartTimeoutMs;
  while (!process->WaitForExit(100) && GetTickCount() < deadline)
    sawWindow = sawWindow || !fw_e2e::TopLevelWindows(process->Id()).empty();
  EXPECT_FALSE(process->IsRunning());
  EXPECT_FALSE(sawWindow);
  return process->ExitCode();
}

TEST(StartFailures, WithoutASingleInstanceGuardFwEndsAsASecondInstanceWouldAndSaysWhy) {
  const fw::test::JournalWatch journal;
  // Another kind of object holds the guard's name: no mutex can be made.
  fw::KernelHandle squatter(CreateEventW(nullptr, FALSE, FALSE, L"FW_TOOL"));
  ASSERT_TRUE(squatter);
  EXPECT_EQ(RunWithoutWindow(fw_e2e::JoinCommandLine({FwExe(), L"-run"})), std::optional<DWORD>(1));
  EXPECT_TRUE(
      journal.HasLineWith({"\tfailure\tsource=start-up\twhat=the single-instance guard could not be created\t"}))
      << journal.Added();
}

}  // namespace
