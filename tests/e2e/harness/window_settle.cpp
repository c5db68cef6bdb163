/*
 * Decides whether a window has finished drawing by making its thread answer a message and then
 * looking for update regions left in it or its visible descendants.
 */
#include "window_settle.h"

#include "wait.h"
#include "window_text.h"

#include <algorithm>

namespace fw_e2e {

namespace {

BOOL CALLBACK FindUnpaintedChild(HWND child, LPARAM found) {
  // Hidden children are skipped, since they are not painted until shown.
  if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

bool HasPainted(HWND window) {
  if (!IsWindow(window)) return false;
  // The answer to a sent message comes back only after the queue before it was handled.
  if (!SendWithTimeout(window, WM_NULL, 0, 0)) return false;
  if (GetUpdateRect(window, nullptr, FALSE)) return false;
  bool unpainted = false;
  EnumChildWindows(window, FindUnpaintedChild, reinterpret_cast<LPARAM>(&unpainted));
  return !unpainted;
}

bool WaitUntilPainted(HWND window, DWORD settleMs, DWORD timeoutMs) {
  const ULONGLONG start = GetTickCount64();
  Sleep(std::min(settleMs, timeoutMs));
  const ULONGLONG spent = GetTickCount64() - start;
  // The settling time counts against the total: 300 of 1000 ms leaves about 700 for polling. With
  // nothing left, PollUntil still checks once.
  const DWORD left = spent >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - spent);
  return PollUntil([window] { return HasPainted(window); }, left);
}

}  // namespace fw_e2e
