// Pictures of whole windows, frame and caption included.
#pragma once

#include "image.h"

#include <windows.h>

#include <optional>
#include <string>

namespace fw_e2e {

enum class CaptureMethod {
    // Copies the window's rectangle from the screen: what a user sees, including any
    // window lying on top. Works for windows of other processes.
    Screen,
    // Asks the window to draw itself (PrintWindow); only reliable in-process under Wine.
    PrintWindow,
};

// The window's image, as large as its window rectangle. Parts off the screen are black.
std::optional<Image> CaptureWindow(HWND window, CaptureMethod method = CaptureMethod::Screen);

// Captures and writes a PNG; false on any failure.
bool SaveWindowScreenshot(HWND window, const std::wstring& pngPath,
                          CaptureMethod method = CaptureMethod::Screen);

}  // namespace fw_e2e
