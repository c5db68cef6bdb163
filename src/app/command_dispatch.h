// Hands the start to exactly one run mode, chosen by the command line.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace fw {

class CKX_FWApp;

// The entries of the run modes. The product uses ProductModeEntries(app); tests record the calls.
struct ModeEntries {
  // The running program's own file, as the system knows it (the product: GetOwnProgramPath).
  std::function<std::wstring()> ownProgramPath;
  std::function<void(CKX_FWApp&)> runGuidedUpdate;
  std::function<void()> runDeviceList;
  // True when the start is a self-extraction: the file carries a package, or it is not the file
  // this program started from (the product opens it here, once, and holds it).
  std::function<bool(const std::wstring&)> hasAppendedPackage;
  // True when the unpacked copy was started.
  std::function<bool(const std::wstring&)> extractAndRelaunch;
  // True when the output was written.
  std::function<bool(const std::wstring&, const std::wstring&, const std::wstring&)> buildPackageExecutable;
  // The unattended modes return the process exit code.
  std::function<int()> runQuietUpdate;
  std::function<int(const std::wstring& reportFile)> writeInventoryReport;
  // Unpacks the updater, starts its copy with `arguments` and waits for it: the copy's exit
  // code, or 1 when no copy started.
  std::function<int(const std::wstring& exe, const std::vector<std::wstring>& arguments)> extractAndRunCopy;
  // The usage or the version, to the starter's console or in a message box (ShowStartText).
  std::function<void(const std::wstring& text)> showStartText;
};
ModeEntries ProductModeEntries(CKX_FWApp& app);

// The Windows rules for quotes and backslashes (CommandLineToArgvW).
std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine);

// True when a mode handled the start (or nothing is to be done); false when the main window is
// to be shown.
bool DispatchCommandLine(CKX_FWApp& app, const wchar_t* commandLine, const ModeEntries& entries);
bool RunCommandLineMode(CKX_FWApp& app);

}  // namespace fw
