// Work for a window, run on a worker thread that replies by a posted message: the handler of
// the reply finishes the step on the window's thread. The window's thread never waits for the
// worker and runs no message loop of its own inside a handler, so the dialog's own loop keeps
// serving the keyboard (Tab, the arrows, Enter, Esc) while the work runs.
//
// The reply is posted by the work itself as its last act, so its thread may still be returning
// when the reply is handled. Until the thread has ended the step stays open (the window stays
// busy) and the worker's watch timer comes back for it; the same timer notices a worker that
// ended without its reply getting through. A window that has open steps does not end: it
// carries out a close once every step is finished (Pending), so its workers have all been
// joined before it goes.
#pragma once
#include <windows.h>

#include <functional>

#include "base/step_failure.h"
#include "win/worker_thread.h"

namespace fw {

class CWindowWorker {
 public:
  // `watchTimer`: a timer identifier of the window, kept for this worker.
  explicit CWindowWorker(UINT_PTR watchTimer) : m_nWatchTimer(watchTimer) {}

  // Starts `work` for `window` and its watch timer. A failure names the failing call and its
  // error; nothing is then pending.
  [[nodiscard]] StepFailure Start(HWND window, std::function<void()> work);

  // From Start until the step has been finished (Take).
  bool Pending() const { return m_bPending; }

  // In the reply's handler: true when a step is open and its thread has ended; the thread is
  // then joined (without a wait) and the step is over. False for a late duplicate (nothing
  // open) and while the thread that posted the reply is still returning: the watch timer then
  // comes back for it soon.
  bool Take();

  // In WM_TIMER: true when `timer` is this worker's watch and its step should finish now (the
  // thread has ended; its reply was lost or is still queued). A watch with nothing open stops.
  bool OnWatchTimer(WPARAM timer);

  // For a window object that goes: see CWorkerThread::JoinAtTeardown. Called before the members
  // its work uses are destroyed.
  void JoinAtTeardown() { m_thread.JoinAtTeardown(); }

 private:
  CWorkerThread m_thread;
  HWND m_hWnd = nullptr;
  UINT_PTR m_nWatchTimer;
  bool m_bPending = false;
};

}  // namespace fw
