// A snapshot of a window and its controls, read from outside its process.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace fw_e2e {

struct ControlInfo {
  HWND handle = nullptr;
  int id = 0;
  std::wstring className;
  std::wstring text;
  DWORD style = 0;
  bool visible = false;
  bool enabled = false;
  RECT rect{};  // in the parent's client coordinates, pixels
};

struct WindowInfo {
  HWND handle = nullptr;
  DWORD processId = 0;
  std::wstring caption;
  std::wstring className;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT windowRect{};                  // screen coordinates, frame and caption included
  RECT clientRect{};                  // client coordinates: left and top are 0
  POINT clientOrigin{};               // screen position of the client area's top-left corner
  std::vector<ControlInfo> controls;  // direct children in Z order (tab order for dialogs)
};

// Nothing if `window` is not (or no longer) a window.
std::optional<WindowInfo> DescribeWindow(HWND window);
// The direct children of `parent`, their rectangles relative to its client area.
std::vector<ControlInfo> ListControls(HWND parent);

// The control with `id`, or null.
const ControlInfo* FindControl(const WindowInfo& info, int id);
// The first control of a class (e.g. L"ListBox"), or null.
const ControlInfo* FindControlByClass(const WindowInfo& info, const std::wstring& className);

int RectWidth(const RECT& rect);
int RectHeight(const RECT& rect);

}  // namespace fw_e2e
