// Finding the top-level windows of processes under test.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace fw_e2e {

// What a wanted top-level window looks like; empty fields match anything.
struct WindowQuery {
  std::vector<DWORD> processIds;  // the window belongs to one of these
  std::wstring captionEquals;
  std::wstring captionContains;
  std::wstring className;  // e.g. L"#32770" for dialogs and message boxes
  bool visibleOnly = true;
};

bool Matches(HWND window, const WindowQuery& query);

// Matching top-level windows, topmost first.
std::vector<HWND> FindWindows(const WindowQuery& query);
// The visible top-level windows of one process, topmost first.
std::vector<HWND> TopLevelWindows(DWORD processId);

// Polls until a matching window exists; null after `timeoutMs`.
HWND WaitForWindow(const WindowQuery& query, DWORD timeoutMs);
HWND WaitForWindow(const std::function<bool(HWND)>& predicate, DWORD timeoutMs);

// Polls until the window is destroyed or hidden; false after `timeoutMs`.
bool WaitForWindowGone(HWND window, DWORD timeoutMs);

DWORD WindowProcessId(HWND window);

}  // namespace fw_e2e
