/*
 * Copies a window's rectangle from the screen into a memory bitmap, turns the pixels into RGB and
 * can store them as a PNG. CaptureWindow does the copying and ToImage the conversion;
 * SaveWindowScreenshot chains the capture with the PNG writer. Failures come back as an empty
 * result or false.
 */
#include "screenshot.h"

#include "process.h"

#include "win/handles.h"
#include "png_writer.h"

#include <algorithm>

namespace fw_e2e {

namespace {

// Copies the 32-bit BGRX pixels of a top-down DIB into RGB.
Image ToImage(const uint8_t* bgrx, int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgb.resize(static_cast<size_t>(width) * height * 3);
  // The blue, green, red, unused order of each 4-byte pixel is reversed into 3 bytes. Rows of
  // 32-bit pixels have no padding, so one running index covers the picture.
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
    image.rgb[i * 3 + 0] = bgrx[i * 4 + 2];
    image.rgb[i * 3 + 1] = bgrx[i * 4 + 1];
    image.rgb[i * 3 + 2] = bgrx[i * 4 + 0];
  }
  return image;
}

}  // namespace

std::optional<Image> CaptureWindow(HWND window) {
  RECT rect{};
  if (!IsWindow(window) || !GetWindowRect(window, &rect)) return std::nullopt;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return std::nullopt;

  fw::WindowDc screen(nullptr);
  if (!screen.Get()) return std::nullopt;
  fw::MemoryDc memory(CreateCompatibleDC(screen.Get()));
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;  // top-down rows
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  fw::GdiObject bitmap(CreateDIBSection(screen.Get(), &format, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!memory.Get() || !bitmap.Get() || !bits) return std::nullopt;
  fw::SelectionScope selected(memory.Get(), bitmap.Get());
  if (!selected.Ok()) return std::nullopt;
  // Supplies the black for whatever the copy below does not reach.
  std::fill_n(static_cast<uint8_t*>(bits), static_cast<size_t>(width) * height * 4, 0);

  // Only the part on the virtual screen is copied; the rest stays black.
  RECT screenRect{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
  screenRect.right = screenRect.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  screenRect.bottom = screenRect.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  RECT visible{};
  // A window wholly off the screen skips the copy and still yields a black picture. With rect.left
  // = -10 and the screen starting at 0, copying begins at column 10 of the image.
  if (IntersectRect(&visible, &rect, &screenRect) &&
      !BitBlt(memory.Get(), visible.left - rect.left, visible.top - rect.top, visible.right - visible.left,
              visible.bottom - visible.top, screen.Get(), visible.left, visible.top, SRCCOPY | CAPTUREBLT))
    return std::nullopt;
  // GDI may batch drawing calls, so they must be completed before the bitmap's memory is read
  // directly.
  GdiFlush();
  return ToImage(static_cast<const uint8_t*>(bits), width, height);
}

bool SaveWindowScreenshot(HWND window, const std::wstring& pngPath) {
  auto image = CaptureWindow(window);
  return image && WritePngFile(*image, pngPath);
}

// The result of creating the folder is ignored, because the call also fails when the folder
// already exists; a real failure shows up when the file is written.
std::wstring ScreenshotPath(const std::wstring& name) {
  const std::wstring folder = ExecutableDirectory() + L"\\e2e-screenshots";
  ::CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L"\\" + name + L".png";
}

}  // namespace fw_e2e
