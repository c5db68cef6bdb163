/*
 * Runs test code against a modal dialog while the opening call is still blocked, and offers
 * helpers to read windows, list boxes and the environment. Both timers belong to the thread and no
 * window, so the dialog's own message loop dispatches them to OnTimer. That callback gets no user
 * pointer and finds its driver through a thread-local, so one driver at a time may live on a
 * thread, and it must be built on the thread that opens the dialog.
 */
#include "dialog_driver.h"

namespace fw::test {
namespace {
thread_local DialogDriver* t_driver = nullptr;
}

DialogDriver::DialogDriver(std::function<void(HWND)> onShown, UINT watchdogMs) : m_onShown(std::move(onShown)) {
  t_driver = this;
  m_pollTimer = ::SetTimer(nullptr, 0, 20, &DialogDriver::OnTimer);
  m_watchdogTimer = ::SetTimer(nullptr, 0, watchdogMs, &DialogDriver::OnTimer);
}

DialogDriver::~DialogDriver() {
  if (m_pollTimer) ::KillTimer(nullptr, m_pollTimer);
  if (m_watchdogTimer) ::KillTimer(nullptr, m_watchdogTimer);
  t_driver = nullptr;
}

void CALLBACK DialogDriver::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  DialogDriver* self = t_driver;
  if (!self) return;
  // This timer stays armed until the destructor, so a further dialog is ended at the next
  // interval; its opener receives -99 as the result.
  if (id == self->m_watchdogTimer) {
    self->m_bWatchdogFired = true;
    if (HWND dialog = FindThreadDialog()) ::EndDialog(dialog, -99);
    return;
  }
  if (id != self->m_pollTimer || self->m_bRan) return;
  HWND dialog = FindThreadDialog();
  if (!dialog) return;
  ::KillTimer(nullptr, self->m_pollTimer);
  // Cleared along with m_bRan before the callback, which may pump messages itself: a late tick
  // then cannot run it twice.
  self->m_pollTimer = 0;
  self->m_bRan = true;
  self->m_hDialog = dialog;
  self->m_onShown(dialog);
}

namespace {
BOOL CALLBACK TakeVisibleDialog(HWND hWnd, LPARAM param) {
  wchar_t className[16] = {};
  ::GetClassNameW(hWnd, className, 16);
  // A dialog still hidden is passed over, and the next poll looks again.
  if (::IsWindowVisible(hWnd) && std::wstring(className) == L"#32770") {
    *reinterpret_cast<HWND*>(param) = hWnd;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

HWND FindThreadDialog() {
  HWND found = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), TakeVisibleDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::wstring WindowText(HWND hWnd) {
  std::wstring text(::GetWindowTextLengthW(hWnd) + 1, L'\0');
  // Shrinks to the count really copied, which drops the room kept for the terminator.
  text.resize(::GetWindowTextW(hWnd, text.data(), static_cast<int>(text.size())));
  return text;
}

RECT ControlRect(HWND hDialog, int id) {
  RECT rect{};
  ::GetWindowRect(::GetDlgItem(hDialog, id), &rect);
  ::MapWindowPoints(nullptr, hDialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

RECT DialogUnitsToPixels(HWND hDialog, int x, int y, int cx, int cy) {
  // The dialog manager converts the position and the size separately, so round them separately.
  RECT units{x, y, cx, cy};
  ::MapDialogRect(hDialog, &units);
  return RECT{units.left, units.top, units.left + units.right, units.top + units.bottom};
}

std::vector<std::wstring> ListBoxTexts(HWND hList) {
  std::vector<std::wstring> texts;
  const int count = static_cast<int>(::SendMessageW(hList, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::wstring text(::SendMessageW(hList, LB_GETTEXTLEN, i, 0) + 1, L'\0');
    text.resize(::SendMessageW(hList, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data())));
    texts.push_back(text);
  }
  return texts;
}

std::wstring EnvironmentValue(const wchar_t* name) {
  wchar_t value[1024] = {};
  const DWORD length = ::GetEnvironmentVariableW(name, value, 1024);
  // A length of 1024 or more is the size needed, not text copied, so an overlong value reads as
  // empty, like an unset one.
  return length && length < 1024 ? std::wstring(value, length) : std::wstring();
}

}  // namespace fw::test
