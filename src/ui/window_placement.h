// Small window placement helpers of the tool's own windows.
#pragma once
#include <windows.h>

namespace fw {

// Centres `window` over its owner, or over the work area of its monitor when it has none.
void CentreWindow(HWND window);

// The DPI the window's text is drawn at (the system DPI for a system-aware program); 96 when
// it cannot be read.
int WindowDpi(HWND window);

}  // namespace fw
