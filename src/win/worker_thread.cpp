#include "win/worker_thread.h"

#include <utility>

#include "win/window_failure.h"

namespace fw {

void CWorkerThread::JoinAtTeardown() {
  if (Join(kTeardownNoticeMilliseconds)) return;
  if (::GetCurrentThreadId() == m_nThreadId) return;  // torn down by its own work: nothing to wait for
  ReportWindowFailure({L"a worker thread still runs as its owner goes; waiting for it to end", 0});
  Join();
}

StepFailure CWorkerThread::Start(std::function<void()> work) {
  if (m_thread.IsValid() && !Join(0)) return {L"a worker thread still runs", ERROR_BUSY};
  m_work = std::move(work);
  DWORD id = 0;
  HANDLE thread = ::CreateThread(nullptr, 0, &CWorkerThread::ThreadMain, this, 0, &id);
  if (thread == nullptr) {
    const DWORD error = ::GetLastError();
    m_work = nullptr;
    return {L"CreateThread", error};
  }
  m_thread.Reset(thread);
  m_nThreadId = id;
  return {};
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
