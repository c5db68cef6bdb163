// Pictures of whole windows, frame and caption included.
#pragma once

#include "image.h"

#include <windows.h>

#include <optional>
#include <string>

namespace fw_e2e {

// The window's image, as large as its window rectangle, copied from the screen: what a
// user sees, including any window lying on top; parts off the screen are black.
// (PrintWindow is no alternative: under Wine it returns a black picture for a window of
// another process.)
std::optional<Image> CaptureWindow(HWND window);

// Captures and writes a PNG; false on any failure.
bool SaveWindowScreenshot(HWND window, const std::wstring& pngPath);

// The path of screenshot `name` (without ".png") in the e2e-screenshots folder beside the test
// binary, which it makes when missing.
std::wstring ScreenshotPath(const std::wstring& name);

}  // namespace fw_e2e
