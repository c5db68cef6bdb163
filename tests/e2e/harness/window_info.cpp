/*
 * Copies a window's texts, styles and rectangles, and those of its direct children, into plain
 * structs. The lookups search that copy and do not ask the window again, so later changes need a
 * new DescribeWindow call.
 */
#include "window_info.h"

#include "window_finder.h"
#include "window_text.h"

namespace fw_e2e {

int RectWidth(const RECT& rect) { return rect.right - rect.left; }
int RectHeight(const RECT& rect) { return rect.bottom - rect.top; }

std::vector<ControlInfo> ListControls(HWND parent) {
  std::vector<ControlInfo> controls;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    ControlInfo control;
    control.handle = child;
    control.id = GetDlgCtrlID(child);
    control.className = ReadClassName(child);
    control.text = ReadWindowText(child);
    control.style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
    // This is the control's own style bit: it stays set while the parent is hidden, where
    // IsWindowVisible would report false.
    control.visible = (control.style & WS_VISIBLE) != 0;
    control.enabled = (control.style & WS_DISABLED) == 0;
    GetWindowRect(child, &control.rect);
    // Converts both corners from screen to client coordinates: with the client area at (100, 200),
    // a left-top corner of (110, 220) becomes (10, 20).
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&control.rect), 2);
    controls.push_back(std::move(control));
  }
  return controls;
}

std::optional<WindowInfo> DescribeWindow(HWND window) {
  if (!IsWindow(window)) return std::nullopt;
  WindowInfo info;
  info.handle = window;
  info.processId = WindowProcessId(window);
  info.caption = ReadCaption(window);
  info.className = ReadClassName(window);
  info.style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  info.exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
  // The window can vanish after the check above; these calls then fail and no half-filled snapshot
  // is returned.
  if (!GetWindowRect(window, &info.windowRect) || !GetClientRect(window, &info.clientRect)) return std::nullopt;
  ClientToScreen(window, &info.clientOrigin);
  info.controls = ListControls(window);
  return info;
}

// The result points into info.controls, so it is valid only while that snapshot lives and its
// vector is unchanged.
const ControlInfo* FindControl(const WindowInfo& info, int id) {
  for (const auto& control : info.controls)
    if (control.id == id) return &control;
  return nullptr;
}

const ControlInfo* FindControlByClass(const WindowInfo& info, const std::wstring& className) {
  for (const auto& control : info.controls)
    if (lstrcmpiW(control.className.c_str(), className.c_str()) == 0) return &control;
  return nullptr;
}

}  // namespace fw_e2e
