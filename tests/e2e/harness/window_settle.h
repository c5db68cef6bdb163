// Waiting until a window of another process has drawn itself.
#pragma once

#include <windows.h>

namespace fw_e2e {

// True when the window's thread answers messages and neither the window nor any of its
// children has an update region left, i.e. every WM_PAINT has been handled.
bool HasPainted(HWND window);

// Waits at least `settleMs` and until HasPainted holds, at most `timeoutMs` in all.
// False if the window is gone or never finished painting.
bool WaitUntilPainted(HWND window, DWORD settleMs, DWORD timeoutMs);

}  // namespace fw_e2e
