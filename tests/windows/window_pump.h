// Helpers of the window tests: a message pump that runs until a condition holds (so a test
// can wait for worker results inside a dialog's own loop), a wait for another thread to have
// handled what was posted to its window, a reader of the calling thread's
// standard message boxes that answers them, and a screenshot of a window's pixels.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../e2e/harness/wait.h"
#include "win/handles.h"

namespace fw::test {

// Dispatches the calling thread's messages until `done` holds or `timeoutMs` has passed;
// returns whether `done` held.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
  for (;;) {
    if (done()) return true;
    if (::GetTickCount64() >= deadline) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
}

inline void PumpFor(DWORD milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
}

namespace detail {
constexpr WPARAM kQueueMarkTag = 0x51F0;
inline std::atomic<LPARAM>& TakenQueueMark() {
  static std::atomic<LPARAM> taken{0};
  return taken;
}
inline LRESULT CALLBACK NoteQueueMark(int code, WPARAM removal, LPARAM param) {
  const MSG* message = reinterpret_cast<const MSG*>(param);
  if (code == HC_ACTION && removal == PM_REMOVE && message->message == WM_NULL && message->wParam == kQueueMarkTag)
    TakenQueueMark() = message->lParam;
  return ::CallNextHookEx(nullptr, code, removal, param);
}
}  // namespace detail

// Waits until the thread of `window` has taken from its queue every message posted to it
// before this call, and so has handled them: a mark posted behind them is watched for as the
// thread reads it. A sent message cannot tell this, since sent messages are served before
// posted ones. Messages those handlers post in turn come after the mark: `rounds` marks, one
// after the other, take them too. On the window's own thread the wait pumps its messages.
// False when a mark was not taken within `timeoutMs`.
inline bool WaitForPostedMessages(HWND window, DWORD timeoutMs, int rounds = 1) {
  static std::atomic<LPARAM> lastMark{0};
  const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
  if (!thread) return false;
  const HHOOK hook = ::SetWindowsHookExW(WH_GETMESSAGE, &detail::NoteQueueMark, nullptr, thread);
  if (!hook) return false;
  bool taken = true;
  for (int round = 0; taken && round < rounds; ++round) {
    const LPARAM mark = ++lastMark;
    const auto isTaken = [mark] { return detail::TakenQueueMark().load() == mark; };
    taken =
        ::PostMessageW(window, WM_NULL, detail::kQueueMarkTag, mark) &&
        (thread == ::GetCurrentThreadId() ? PumpUntil(isTaken, timeoutMs) : fw_e2e::PollUntil(isTaken, timeoutMs, 1));
  }
  ::UnhookWindowsHookEx(hook);
  return taken;
}

enum class BoxIcon { kNone, kWarning, kError, kOther };

struct SeenBox {
  std::wstring caption;
  std::wstring text;
  BoxIcon icon = BoxIcon::kNone;
  std::vector<int> buttons;
  ULONGLONG shownAt = 0;  // GetTickCount64
};

// Answers every standard message box the calling thread shows, from a thread timer (so also
// inside the box's own modal loop): records it and presses the button `answer` chooses.
class MessageBoxAnswerer {
 public:
  explicit MessageBoxAnswerer(std::function<int(const SeenBox&)> answer = [](const SeenBox&) { return IDOK; })
      : m_answer(std::move(answer)) {
    Current() = this;
    m_timer = ::SetTimer(nullptr, 0, 20, &MessageBoxAnswerer::OnTimer);
  }
  ~MessageBoxAnswerer() {
    ::KillTimer(nullptr, m_timer);
    Current() = nullptr;
  }
  MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
  MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

  const std::vector<SeenBox>& Boxes() const { return m_boxes; }

 private:
  static MessageBoxAnswerer*& Current() {
    thread_local MessageBoxAnswerer* current = nullptr;
    return current;
  }
  static BOOL CALLBACK TakeBox(HWND window, LPARAM param) {
    wchar_t className[16] = {};
    ::GetClassNameW(window, className, 16);
    if (::IsWindowVisible(window) && std::wstring(className) == L"#32770" && ::GetDlgItem(window, 0xFFFF)) {
      *reinterpret_cast<HWND*>(param) = window;
      return FALSE;
    }
    return TRUE;
  }
  static std::wstring TextOf(HWND window) {
    std::wstring text(::GetWindowTextLengthW(window) + 1, L'\0');
    text.resize(::GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
    return text;
  }
  static BoxIcon IconOf(HWND box) {
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      if ((::GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
      const HICON icon = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
      if (!icon || !::IsWindowVisible(child)) continue;
      if (icon == ::LoadIconW(nullptr, IDI_WARNING)) return BoxIcon::kWarning;
      if (icon == ::LoadIconW(nullptr, IDI_ERROR)) return BoxIcon::kError;
      return BoxIcon::kOther;
    }
    return BoxIcon::kNone;
  }
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    MessageBoxAnswerer* self = Current();
    if (!self || self->m_bAnswering) return;
    HWND box = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &MessageBoxAnswerer::TakeBox, reinterpret_cast<LPARAM>(&box));
    if (!box) return;
    SeenBox seen;
    seen.caption = TextOf(box);
    seen.text = TextOf(::GetDlgItem(box, 0xFFFF));
    seen.icon = IconOf(box);
    seen.shownAt = ::GetTickCount64();
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      wchar_t className[16] = {};
      ::GetClassNameW(child, className, 16);
      if (_wcsicmp(className, L"Button") == 0 && ::IsWindowVisible(child))
        seen.buttons.push_back(::GetDlgCtrlID(child));
    }
    self->m_bAnswering = true;
    self->m_boxes.push_back(seen);
    const int answer = self->m_answer(seen);
    self->m_bAnswering = false;
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(box, answer)));
  }

  std::function<int(const SeenBox&)> m_answer;
  std::vector<SeenBox> m_boxes;
  UINT_PTR m_timer = 0;
  bool m_bAnswering = false;
};

// The window's pixels as they are on the screen (its DC copied into a 32-bit bitmap).
class WindowPixels {
 public:
  explicit WindowPixels(HWND window) {
    ::UpdateWindow(window);
    RECT client{};
    ::GetClientRect(window, &client);
    m_width = client.right;
    m_height = client.bottom;
    m_pixels.assign(static_cast<size_t>(m_width) * m_height, 0);
    fw::WindowDc windowDc(window);
    fw::MemoryDc memory(::CreateCompatibleDC(windowDc.Get()));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = m_width;
    info.bmiHeader.biHeight = -m_height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    fw::GdiObject bitmap(::CreateDIBSection(memory.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits) return;
    fw::SelectionScope selected(memory.Get(), bitmap.Get());
    ::BitBlt(memory.Get(), 0, 0, m_width, m_height, windowDc.Get(), 0, 0, SRCCOPY);
    ::GdiFlush();
    std::memcpy(m_pixels.data(), bits, m_pixels.size() * 4);
  }
  // As COLORREF (0x00BBGGRR); 0xFFFFFFFF outside.
  COLORREF At(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0xFFFFFFFF;
    const DWORD bgrx = m_pixels[static_cast<size_t>(y) * m_width + x];
    return RGB((bgrx >> 16) & 0xFF, (bgrx >> 8) & 0xFF, bgrx & 0xFF);
  }
  int Width() const { return m_width; }
  int Height() const { return m_height; }

 private:
  int m_width = 0, m_height = 0;
  std::vector<DWORD> m_pixels;
};

}  // namespace fw::test
