// P2, P6: a whole program run as the user starts it, timed from its start.
//
//   bench_launch exit PROGRAM [ARGS...]     until the process has ended
//   bench_launch window PROGRAM [ARGS...]   until its first visible top-level window; the
//                                           window is then closed as a user closes it
//
// Prints {"ms", "exit_code", "caption", "counters"} (the child's counters as far as the system
// gives them for an ended process). Exit code 2 when the program did not start or reach its end.
#include <windows.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "process.h"
#include "wait.h"
#include "window_finder.h"
#include "window_text.h"

namespace {

constexpr DWORD kRunLimitMs = 300000;
constexpr DWORD kWindowLimitMs = 60000;
constexpr DWORD kCloseLimitMs = 10000;

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fw_bench::Watchdog watchdog(kRunLimitMs + 30000, "the started program");
  if (argc < 3) return 2;
  const std::wstring until = argv[1];
  const std::vector<std::wstring> arguments(argv + 2, argv + argc);

  const double start = fw_bench::NowMs();
  std::optional<fw_e2e::Process> process = fw_e2e::Process::Start(fw_e2e::JoinCommandLine(arguments));
  if (!process) return 2;

  fw_bench::Report report;
  if (until == L"window") {
    HWND window = nullptr;
    // Polled every millisecond: the figure is a few hundred milliseconds.
    fw_e2e::PollUntil(
        [&] {
          const std::vector<HWND> windows = fw_e2e::TopLevelWindows(process->Id());
          window = windows.empty() ? nullptr : windows.front();
          return window != nullptr || !process->IsRunning();
        },
        kWindowLimitMs, 1);
    const double ms = fw_bench::NowMs() - start;
    if (!window) return 2;
    report.Add("ms", ms).Add("caption", fw_e2e::ReadCaption(window));
    // Closing the language window ends the program without anything else happening.
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    if (!process->WaitForExit(kCloseLimitMs)) process->Terminate();
  } else {
    if (!process->WaitForExit(kRunLimitMs)) return 2;
    report.Add("ms", fw_bench::NowMs() - start);
  }
  report.Add("exit_code", std::uint64_t(process->ExitCode().value_or(259)));
  report.Add("counters", fw_bench::ReadProcessCounters(process->Handle()));
  report.Print();
  return 0;
}
