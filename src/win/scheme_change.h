// A colour scheme or setting change while a window is shown: the system tells top-level windows
// only, so a dialog passes it on to its controls (the common controls re-read their colours, ours
// re-read the scheme) and repaints everything.
#pragma once
#include <windows.h>

namespace fw {

// True for WM_SYSCOLORCHANGE and WM_SETTINGCHANGE, after passing them on; the dialog's own
// default processing may follow.
bool PassOnSchemeChange(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace fw
