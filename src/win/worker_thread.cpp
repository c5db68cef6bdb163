#include "win/worker_thread.h"

#include <utility>

#include "win/window_failure.h"

namespace fw {

bool CWorkerThread::Start(std::function<void()> work) {
  if (m_thread.IsValid() && !Join(0)) return false;
  m_work = std::move(work);
  DWORD id = 0;
  HANDLE thread = ::CreateThread(nullptr, 0, &CWorkerThread::ThreadMain, this, 0, &id);
  if (thread == nullptr) {
    m_work = nullptr;
    return false;
  }
  m_thread.Reset(thread);
  m_nThreadId = id;
  return true;
}

bool CWorkerThread::Join(DWORD milliseconds) {
  if (!m_thread.IsValid()) return true;
  // A thread never waits for itself: the object is then being torn down by its own work.
  if (::GetCurrentThreadId() == m_nThreadId) return false;
  if (::WaitForSingleObject(m_thread.Get(), milliseconds) != WAIT_OBJECT_0) return false;
  m_thread.Reset();
  m_nThreadId = 0;
  m_work = nullptr;
  return true;
}

bool CWorkerThread::JoinPumping() {
  bool quitSeen = false;
  int quitCode = 0;
  bool ended = false;
  for (;;) {
    // Read afresh on every turn: a handler run by the pump below may have joined it already.
    if (!m_thread.IsValid()) {
      ended = true;
      break;
    }
    if (::GetCurrentThreadId() == m_nThreadId) break;
    const HANDLE thread = m_thread.Get();
    const DWORD wait = ::MsgWaitForMultipleObjectsEx(1, &thread, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (wait == WAIT_OBJECT_0) {
      ended = Join(0);
      break;
    }
    if (wait != WAIT_OBJECT_0 + 1) {
      ended = Join();  // the pumping wait failed: waiting without it still ends
      break;
    }
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quitSeen = true;  // handed back to the loop that owns it once the wait is over
        quitCode = static_cast<int>(message.wParam);
        continue;
      }
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  if (quitSeen) ::PostQuitMessage(quitCode);
  return ended;
}

bool CWorkerThread::IsRunning() const {
  return m_thread.IsValid() && ::WaitForSingleObject(m_thread.Get(), 0) == WAIT_TIMEOUT;
}

DWORD WINAPI CWorkerThread::ThreadMain(LPVOID parameter) {
  auto* self = static_cast<CWorkerThread*>(parameter);
  // No exception leaves a thread: it would end the process without a word.
  try {
    self->m_work();
  } catch (...) {
    ReportWindowFailure({L"a worker thread ended on an exception: " + CurrentExceptionText(), 0});
    return 1;
  }
  return 0;
}

}  // namespace fw
