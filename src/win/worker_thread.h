// A worker thread that runs one callable and is always joined: the owner decides when (Join),
// and the destructor joins at the latest, so no worker outlives the object that started it.
// A window does not join by waiting: it starts its work through CWindowWorker
// (win/window_worker.h), which replies by a posted message.
#pragma once
#include <windows.h>

#include <functional>

#include "base/step_failure.h"
#include "win/handles.h"

namespace fw {

class CWorkerThread {
 public:
  CWorkerThread() = default;
  ~CWorkerThread() { JoinAtTeardown(); }
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  static constexpr DWORD kTeardownNoticeMilliseconds = 10000;

  // Starts `work` on a new thread. A failure when a thread is still owned (join it first) or the
  // system could not create one, with the error of the failing call; `work` then never runs.
  [[nodiscard]] StepFailure Start(std::function<void()> work);
  // Waits up to `milliseconds` for the thread to end; true when it has ended (or none runs).
  // Not for a thread that owns windows with a long bound: it answers nothing meanwhile.
  bool Join(DWORD milliseconds = INFINITE);
  // For an owner that goes: a thread still running is waited for, since a device call is never
  // cut short. The wait is journaled once it has lasted kTeardownNoticeMilliseconds, so a hang
  // names its cause. The windows end only once their workers have replied, so they never meet
  // a running worker here.
  void JoinAtTeardown();
  bool IsRunning() const;
  // A thread was started and has not been joined yet.
  bool IsOwned() const { return m_thread.IsValid(); }
  DWORD GetThreadId() const { return m_nThreadId; }

 private:
  static DWORD WINAPI ThreadMain(LPVOID parameter);

  KernelHandle m_thread;
  DWORD m_nThreadId = 0;
  std::function<void()> m_work;
};

}  // namespace fw
