// Shipped updaters whose package another tool wrote (zip_peers.py make-table: FW_sim.exe followed
// by the archive), started with "-quiet" against a simulated scanner in storage mode: the scanner
// receives the package's image byte for byte, or nothing at all when the package holds an entry
// the tool cannot decode and check (BZip2, encrypted, a symbolic link, an image whose CRC-32 is
// wrong). A watcher lists the windows of each run's process tree; any window fails the test.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "../windows/test_files.h"
#include "process.h"
#include "simulated_scanners.h"
#include "window_watcher.h"

namespace {

constexpr DWORD kRunTimeoutMs = 300000;  // watchdog of one run (seconds natively; minutes emulated)

using fw::test::ReadFileBytes;
using fw_e2e::SimulatedScanners;

std::string Narrow(const std::wstring& text) { return SimulatedScanners::Narrow(text); }

DWORD RunWithoutWindows(const std::vector<std::wstring>& commandLine) {
  auto process = fw_e2e::Process::Start(fw_e2e::JoinCommandLine(commandLine));
  if (!process) {
    ADD_FAILURE() << "cannot start " << Narrow(commandLine[0]);
    return ~0u;
  }
  fw_e2e::WindowWatcher watcher(*process);
  if (!process->WaitForExit(kRunTimeoutMs)) {
    ADD_FAILURE() << Narrow(commandLine[0]) << " did not end";
    process->Terminate();
  }
  for (const fw_e2e::WatchedWindow& window : watcher.Stop())
    ADD_FAILURE() << "the unattended run showed a window: " << window.Describe();
  return process->ExitCode().value_or(~0u);
}

TEST(PackageArchives, TheScannerReceivesThePackagesImageOrNothing) {
  const std::wstring table = fw_e2e::PathFromEnvironment(L"FW_PEER_TABLE");
  ASSERT_FALSE(table.empty()) << "FW_PEER_TABLE is not set (CTest sets it)";
  const std::vector<char> image =
      ReadFileBytes(table + L"\\tree\\Data\\FW\\" + fw_e2e::kSimulatedModel + L"\\" + fw_e2e::kSimulatedImageName);
  ASSERT_FALSE(image.empty()) << "run the zip_peers_table fixture first";
  struct Case {
    const wchar_t* row;
    bool unpacked;
  };
  const Case cases[] = {
      {L"infozip-adjusted", true},   {L"7zip-deflate", true},  {L"infozip-bzip2", false},
      {L"infozip-encrypted", false}, {L"infozip-link", false}, {L"infozip-damaged", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.row));
    SimulatedScanners run(L"archives", c.row);
    run.AddStorageScanner();
    run.ApplyScenario();
    const std::wstring updater = run.Folder() + L"\\Updater.exe";
    ASSERT_TRUE(::CopyFileW((table + L"\\" + c.row + L".FW_sim.exe").c_str(), updater.c_str(), FALSE));
    const std::wstring temp = run.Folder() + L"\\temp";
    ::CreateDirectoryW(temp.c_str(), nullptr);
    const fw::test::ScopedTempFolder useTemp(temp);

    EXPECT_EQ(RunWithoutWindows({updater, L"-quiet"}), c.unpacked ? 0u : 1u);
    if (c.unpacked) {
      std::vector<char> received = ReadFileBytes(run.ReceivedImagePath());
      ASSERT_GE(received.size(), image.size());
      received.resize(image.size());  // the last block is padded
      EXPECT_TRUE(received == image) << "the scanner did not receive the package's image byte for byte";
    } else {
      EXPECT_FALSE(fw::test::Exists(run.ReceivedImagePath())) << "the scanner received an image";
      EXPECT_EQ(run.Requests(), "") << "something was sent to the scanner";
    }
  }
}

}  // namespace
