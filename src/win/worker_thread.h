// A worker thread that runs one callable and is always joined: the owner decides when (Join),
// and the destructor joins at the latest, so no worker outlives the object that started it.
// Windows, dialogs and the guided run start their workers through this one class.
#pragma once
#include <windows.h>

#include <functional>

#include "win/handles.h"

namespace fw {

class CWorkerThread {
 public:
  CWorkerThread() = default;
  ~CWorkerThread() { Join(); }
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // Starts `work` on a new thread. False when a thread is still owned (join it first) or the
  // system could not create one; `work` then never runs.
  bool Start(std::function<void()> work);
  // Waits up to `milliseconds` for the thread to end; true when it has ended (or none runs).
  // Not for a thread that owns windows: it answers nothing meanwhile (use JoinPumping).
  bool Join(DWORD milliseconds = INFINITE);
  // Waits for the thread to end while the calling thread's messages are dispatched, so its
  // windows keep answering; true when it has ended (or none runs). Safe to re-enter from a
  // handler that runs during the wait.
  bool JoinPumping();
  bool IsRunning() const;
  DWORD GetThreadId() const { return m_nThreadId; }

 private:
  static DWORD WINAPI ThreadMain(LPVOID parameter);

  KernelHandle m_thread;
  DWORD m_nThreadId = 0;
  std::function<void()> m_work;
};

}  // namespace fw
