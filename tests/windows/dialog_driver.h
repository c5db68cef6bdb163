// Drives a modal dialog of the calling thread from inside its own message loop, in the manner
// of Wine's conformance tests: a thread timer finds the dialog once it is up and runs the
// checks and clicks; a watchdog ends a dialog that nobody closed, so a test fails instead of
// hanging.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace fw::test {

class DialogDriver {
 public:
  explicit DialogDriver(std::function<void(HWND)> onShown, UINT watchdogMs = 60000);
  ~DialogDriver();
  bool Ran() const { return m_bRan; }
  bool WatchdogFired() const { return m_bWatchdogFired; }

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD);
  std::function<void(HWND)> m_onShown;
  UINT_PTR m_pollTimer = 0;
  UINT_PTR m_watchdogTimer = 0;
  HWND m_hDialog = nullptr;
  bool m_bRan = false;
  bool m_bWatchdogFired = false;
};

// The visible dialog ("#32770") of the calling thread, or null.
HWND FindThreadDialog();
std::wstring WindowText(HWND hWnd);
// Pixel rectangle of a control in its dialog's client area.
RECT ControlRect(HWND hDialog, int id);
// A rectangle in dialog units converted to pixels for this dialog's font.
RECT DialogUnitsToPixels(HWND hDialog, int x, int y, int cx, int cy);
std::vector<std::wstring> ListBoxTexts(HWND hList);
std::wstring EnvironmentValue(const wchar_t* name);

}  // namespace fw::test
