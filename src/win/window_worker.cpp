#include "win/window_worker.h"

#include <utility>

#include "win/last_call_failure.h"
#include "win/window_failure.h"

namespace fw {

namespace {
// How often the watch looks for a worker whose reply has not come.
constexpr UINT kWatchMilliseconds = 1000;
// How soon it looks again for a worker that has replied but not yet returned.
constexpr UINT kReturnWatchMilliseconds = 20;

// Without its watch a step whose thread was still returning would never finish: reported.
void SetWatch(HWND window, UINT_PTR timer, UINT milliseconds) {
  if (::SetTimer(window, timer, milliseconds, nullptr) == 0)
    ReportWindowFailure(LastCallFailure(L"a window's worker watch could not be set: SetTimer"));
}
}  // namespace

StepFailure CWindowWorker::Start(HWND window, std::function<void()> work) {
  if (m_bPending) return {L"a step of this window still runs", ERROR_BUSY};
  StepFailure failure = m_thread.Start(std::move(work));
  if (failure.Failed()) return failure;
  m_hWnd = window;
  m_bPending = true;
  SetWatch(m_hWnd, m_nWatchTimer, kWatchMilliseconds);
  return {};
}

bool CWindowWorker::Take() {
  if (!m_bPending) return false;
  if (!m_thread.Join(0)) {
    SetWatch(m_hWnd, m_nWatchTimer, kReturnWatchMilliseconds);
    return false;
  }
  ::KillTimer(m_hWnd, m_nWatchTimer);
  m_bPending = false;
  return true;
}

bool CWindowWorker::OnWatchTimer(WPARAM timer) {
  if (timer != m_nWatchTimer) return false;
  if (!m_bPending) {
    ::KillTimer(m_hWnd, m_nWatchTimer);
    return false;
  }
  return !m_thread.IsRunning();
}

}  // namespace fw
