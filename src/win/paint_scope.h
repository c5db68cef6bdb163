// A WM_PAINT handler's paint: BeginPaint on construction, EndPaint on every way out, so the
// update region is validated and the caret shown again whatever the drawing does.
#pragma once
#include <windows.h>

namespace fw {

class PaintScope {
 public:
  explicit PaintScope(HWND window) : m_window(window), m_dc(::BeginPaint(window, &m_paint)) {}
  ~PaintScope() {
    if (m_dc) ::EndPaint(m_window, &m_paint);
  }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;

  // Null when BeginPaint failed: there is then nothing to draw on.
  HDC Dc() const { return m_dc; }

 private:
  HWND m_window;
  PAINTSTRUCT m_paint{};
  HDC m_dc;
};

}  // namespace fw
