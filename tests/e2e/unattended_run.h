// One unattended run of a program under test: started, its process tree watched for windows until
// it ends, and its exit code.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "process.h"
#include "simulated_scanners.h"
#include "window_watcher.h"

namespace fw_e2e {

// Starts `commandLine` (in `workingFolder` when given), watches its process tree for windows
// until it ends (each one a failure: an unattended run shows none), and returns its exit code
// (~0 when it did not end within `timeoutMs`).
inline DWORD RunWithoutWindows(const std::vector<std::wstring>& commandLine, DWORD timeoutMs,
                               const std::wstring& workingFolder = L"") {
  const std::string program = SimulatedScanners::Narrow(commandLine.at(0));
  StartOptions options;
  options.workingDirectory = workingFolder;
  auto process = Process::Start(JoinCommandLine(commandLine), options);
  if (!process) {
    ADD_FAILURE() << "cannot start " << program;
    return ~0u;
  }
  WindowWatcher watcher(*process);
  if (!process->WaitForExit(timeoutMs)) {
    ADD_FAILURE() << program << " did not end";
    process->Terminate();
  }
  for (const WatchedWindow& window : watcher.Stop())
    ADD_FAILURE() << "the unattended run showed a window: " << window.Describe();
  EXPECT_GT(watcher.Listings(), 0);
  return process->ExitCode().value_or(~0u);
}

}  // namespace fw_e2e
