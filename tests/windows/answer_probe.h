// Checks that a window keeps answering: from a thread of its own, sends the window WM_NULL with
// a 500 ms SendMessageTimeout every 100 ms for a while (as Windows decides whether to call a
// window "not responding"), then runs `then` (typically: let a held driver go on).
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

namespace fw::test {

class AnswerProbe {
 public:
  static constexpr UINT kTimeoutMs = 500;
  static constexpr DWORD kIntervalMs = 100;

  // `window` is asked before every send (it may not exist yet, or change); null skips a turn.
  AnswerProbe(std::function<HWND()> window, DWORD forMs, std::function<void()> then = nullptr)
      : m_thread([this, window = std::move(window), forMs, then = std::move(then)] {
          const ULONGLONG end = ::GetTickCount64() + forMs;
          while (::GetTickCount64() < end) {
            if (const HWND target = window()) {
              DWORD_PTR result = 0;
              ++m_sent;
              if (::SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_NORMAL, kTimeoutMs, &result))
                ++m_answered;
              else if (::IsWindow(target))
                ++m_unanswered;  // a window that went away in between has not failed to answer
            }
            ::Sleep(kIntervalMs);
          }
          if (then) then();
          m_done = true;
        }) {}
  ~AnswerProbe() { Join(); }
  AnswerProbe(const AnswerProbe&) = delete;
  AnswerProbe& operator=(const AnswerProbe&) = delete;

  void Join() {
    if (m_thread.joinable()) m_thread.join();
  }
  bool Done() const { return m_done; }
  int Sent() const { return m_sent; }
  int Answered() const { return m_answered; }
  int Unanswered() const { return m_unanswered; }

 private:
  std::atomic<int> m_sent{0};
  std::atomic<int> m_answered{0};
  std::atomic<int> m_unanswered{0};
  std::atomic<bool> m_done{false};
  std::thread m_thread;  // last: starts once the counters exist
};

}  // namespace fw::test
