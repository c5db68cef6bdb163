#include "app/wait_window_run.h"

#include "ui/wait_dlg.h"
#include "win/clock.h"
#include "win/win_app.h"
#include "win/window_failure.h"
#include "win/worker_thread.h"

namespace fw {

namespace {
constexpr std::uint32_t kWaitWindowHeadStartMilliseconds = 10;

// Closes the window and joins its thread however the update ends.
class WaitWindowThread {
 public:
  explicit WaitWindowThread(CWinApp* app) {
    // Without its thread the update runs all the same, with no window shown; the cause is journaled.
    const StepFailure failure = m_thread.Start([app] { RunWaitWindow(app); });
    if (failure.Failed()) ReportWindowFailure(failure.Within(L"the wait window's thread could not start: "));
    m_bStarted = !failure.Failed();
  }
  ~WaitWindowThread() { Finish(); }
  WaitWindowThread(const WaitWindowThread&) = delete;
  WaitWindowThread& operator=(const WaitWindowThread&) = delete;

  // Once the object exists a close request can no longer be lost: it is kept until the window
  // is there to carry it out.
  void WaitForWindowObject() {
    while (m_bStarted && !g_pWaitDlg.load() && !m_thread.Join(1)) {
    }
  }

  bool Finish() {
    if (m_bFinished) return m_bDeleted;
    m_bFinished = true;
    if (g_pWaitDlg.load()) CloseWaitWindow();
    m_thread.Join();
    m_bDeleted = DeleteWaitWindow();
    return m_bDeleted;
  }

 private:
  CWorkerThread m_thread;
  bool m_bStarted = false;
  bool m_bFinished = false;
  bool m_bDeleted = false;
};
}  // namespace

WaitWindowRunResult RunBehindWaitWindow(CWinApp* app, const std::function<UpdateResult()>& update) {
  WaitWindowThread waitWindow(app);
  ActiveClock().Sleep(kWaitWindowHeadStartMilliseconds);
  waitWindow.WaitForWindowObject();
  WaitWindowRunResult run;
  run.result = update();
  run.bWindowObjectDeleted = waitWindow.Finish();
  return run;
}

}  // namespace fw
