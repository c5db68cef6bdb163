// P5: the wait window of the guided update animating for a while, as the guided run shows it
// (RunBehindWaitWindow, its own thread) while the main thread waits; the CPU time the whole
// process spent meanwhile.
//
//   bench_wait_window [--seconds S]           the wait window
//   bench_wait_window --floor [--seconds S]   the same dialog template with a timer of the same
//                                             period that draws nothing: what the ticking alone
//                                             costs under this system
//
// Prints {"wall_ms", "cpu_ms", "user_ms", "kernel_ms", "window_seen"}.
#include <windows.h>
#include <commctrl.h>

#include "app/wait_window_run.h"
#include "ui/resources/resource.h"
#include "ui/wait_dlg.h"
#include "bench_support.h"
#include "update/update_result.h"
#include "win/win_app.h"
#include "wait.h"
#include "window_finder.h"

namespace {

struct Measure {
  fw_bench::ProcessCounters before{}, after{};
  double wallMs = 0;
};

struct FloorRun {
  DWORD seconds;
  double start = 0;
  Measure measure;
};

INT_PTR CALLBACK FloorProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  auto* run = reinterpret_cast<FloorRun*>(::GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      ::SetTimer(dialog, fw::kWaitTimerId, fw::kWaitTimerMilliseconds, nullptr);
      return TRUE;
    case WM_TIMER:
      if (run->start == 0 && ::IsWindowVisible(dialog)) {
        run->measure.before = fw_bench::ReadProcessCounters();
        run->start = fw_bench::NowMs();
      } else if (run->start != 0 && fw_bench::NowMs() - run->start >= run->seconds * 1000.0) {
        run->measure.wallMs = fw_bench::NowMs() - run->start;
        run->measure.after = fw_bench::ReadProcessCounters();
        ::KillTimer(dialog, fw::kWaitTimerId);
        ::EndDialog(dialog, IDOK);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

// The wait window as the guided run shows it, measured from the moment it is on screen, so its
// creation is not part of the figure.
Measure WaitWindow(fw::CWinApp& app, DWORD seconds, bool& windowSeen) {
  Measure measure;
  fw::RunBehindWaitWindow(&app, [&] {
    windowSeen = fw_e2e::PollUntil([] { return !fw_e2e::TopLevelWindows(::GetCurrentProcessId()).empty(); }, 10000, 1);
    measure.before = fw_bench::ReadProcessCounters();
    const double start = fw_bench::NowMs();
    ::Sleep(seconds * 1000);
    measure.wallMs = fw_bench::NowMs() - start;
    measure.after = fw_bench::ReadProcessCounters();
    return fw::kUpdateDone;
  });
  return measure;
}

Measure TickingDialog(DWORD seconds, bool& windowSeen) {
  FloorRun run{seconds, 0, {}};
  ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_WAIT_DIALOG), nullptr, FloorProc,
                    reinterpret_cast<LPARAM>(&run));
  windowSeen = run.start != 0;
  return run.measure;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const DWORD seconds = DWORD(fw_bench::IntArgument(argc, argv, L"--seconds", 10));
  fw_bench::Watchdog watchdog(seconds * 1000 + 60000, "wait window");
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);
  fw::CWinApp app;
  app.SetAppName(L"Quorvel Firmware Tool");

  bool windowSeen = false;
  const bool floor = argc > 1 && std::wstring(argv[1]) == L"--floor";
  const Measure m = floor ? TickingDialog(seconds, windowSeen) : WaitWindow(app, seconds, windowSeen);
  fw_bench::Report()
      .Add("wall_ms", m.wallMs)
      .Add("cpu_ms", (m.after.userMs + m.after.kernelMs) - (m.before.userMs + m.before.kernelMs))
      .Add("user_ms", m.after.userMs - m.before.userMs)
      .Add("kernel_ms", m.after.kernelMs - m.before.kernelMs)
      .Add("window_seen", std::uint64_t(windowSeen))
      .Print();
  return windowSeen ? 0 : 1;
}
