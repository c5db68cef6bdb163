// P1, P1m: the start of a shipped updater, as FW.exe runs it without arguments (the package
// test, then the self-extraction), with the relaunch of the unpacked copy replaced by a recorder
// that notes the moment the copy would have been started.
//
//   bench_self_extract UPDATER   reads UPDATER as its own file would be read
//   bench_self_extract           no work: what a bare process costs (start, memory)
//
// Prints {"relaunch_ms", "end_ms", "counters", "copy", "folder"}; relaunch_ms is -1 when the
// copy was never started.
#include <windows.h>

#include <string>

#include "app/command_dispatch.h"
#include "app/fw_app.h"
#include "bench_support.h"
#include "selfextract/self_extract.h"

int wmain(int argc, wchar_t** argv) {
  fw_bench::Watchdog watchdog(600000, "self-extraction");
  ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  fw_bench::Report report;
  if (argc < 2) {
    report.Add("relaunch_ms", fw_bench::MsSinceProcessStart());
    report.Add("end_ms", fw_bench::MsSinceProcessStart());
    report.Add("counters", fw_bench::ReadProcessCounters());
    report.Print();
    return 0;
  }

  fw::CKX_FWApp app;
  fw::ModeEntries entries = fw::ProductModeEntries(app);
  double relaunchMs = -1;
  std::wstring copy;
  entries.extractAndRelaunch = [&](const std::wstring& exe) {
    fw::ExtractAndRelaunch(exe, [&](const std::wstring& programCopy) {
      relaunchMs = fw_bench::MsSinceProcessStart();
      copy = programCopy;
      return fw::StepFailure();
    });
    return relaunchMs >= 0;
  };
  // This program stands in for the updater: the start-up takes the running file from the system,
  // so it is told which file that is; the command line names it too, as the shell starts it.
  const std::wstring updater = argv[1];
  entries.ownProgramPath = [&updater] { return updater; };
  const std::wstring commandLine = L"\"" + updater + L"\"";
  fw::DispatchCommandLine(app, commandLine.c_str(), entries);

  report.Add("relaunch_ms", relaunchMs);
  report.Add("end_ms", fw_bench::MsSinceProcessStart());
  report.Add("counters", fw_bench::ReadProcessCounters());
  report.Add("copy", copy);
  // The run's own extraction folder: the one the copy lies in.
  const size_t slash = copy.find_last_of(L'\\');
  report.Add("folder", slash == std::wstring::npos ? std::wstring() : copy.substr(0, slash));
  report.Print();
  return relaunchMs < 0 ? 1 : 0;
}
