// Standard message boxes (MessageBox) of a process under test.
#pragma once

#include "window_info.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace fw_e2e {

struct MessageBoxButton {
  int id = 0;  // IDOK, IDCANCEL, IDYES, ...
  std::wstring text;
};

struct MessageBoxInfo {
  HWND handle = nullptr;
  std::wstring caption;
  std::wstring text;
  bool hasIcon = false;
  std::vector<MessageBoxButton> buttons;  // in tab order
};

// A message box is a "#32770" dialog holding only its message text, an optional icon
// and push buttons. Nothing if `window` is something else.
std::optional<MessageBoxInfo> ReadMessageBox(HWND window);

// The visible message boxes of these processes, topmost first.
std::vector<MessageBoxInfo> ListMessageBoxes(const std::vector<DWORD>& processIds);

}  // namespace fw_e2e
