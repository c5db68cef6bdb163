// P5: the wait window of the guided update animating for a while, as the guided run shows it
// (RunBehindWaitWindow, its own thread) while the main thread waits; the CPU time the whole
// process spent meanwhile.
//
//   bench_wait_window [--seconds S]
//
// Prints {"wall_ms", "cpu_ms", "window_seen"}.
#include <windows.h>
#include <commctrl.h>

#include "app/wait_window_run.h"
#include "bench_support.h"
#include "update/update_result.h"
#include "win/win_app.h"
#include "wait.h"
#include "window_finder.h"

int wmain(int argc, wchar_t** argv) {
  const int seconds = fw_bench::IntArgument(argc, argv, L"--seconds", 10);
  fw_bench::Watchdog watchdog(DWORD(seconds) * 1000 + 60000, "wait window");
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);
  fw::CWinApp app;
  app.SetAppName(L"Quorvel Firmware Tool");

  bool windowSeen = false;
  fw_bench::ProcessCounters before{}, after{};
  double wallMs = 0;
  fw::RunBehindWaitWindow(&app, [&] {
    // Measured from the moment the window shows, so its creation is not part of the figure.
    windowSeen = fw_e2e::PollUntil([] { return !fw_e2e::TopLevelWindows(::GetCurrentProcessId()).empty(); }, 10000, 1);
    before = fw_bench::ReadProcessCounters();
    const double start = fw_bench::NowMs();
    ::Sleep(DWORD(seconds) * 1000);
    wallMs = fw_bench::NowMs() - start;
    after = fw_bench::ReadProcessCounters();
    return fw::kUpdateDone;
  });
  const double cpuMs = (after.userMs + after.kernelMs) - (before.userMs + before.kernelMs);
  fw_bench::Report()
      .Add("wall_ms", wallMs)
      .Add("cpu_ms", cpuMs)
      .Add("user_ms", after.userMs - before.userMs)
      .Add("kernel_ms", after.kernelMs - before.kernelMs)
      .Add("window_seen", std::uint64_t(windowSeen))
      .Print();
  return windowSeen ? 0 : 1;
}
