/*
 * Recognises message boxes by their contents: a dialog of class #32770 is accepted only if its
 * controls are the statics and buttons such a box has. ListMessageBoxes narrows the windows by
 * process and class, then lets ReadMessageBox reject the other dialogs.
 */
#include "message_box.h"

#include "window_finder.h"
#include "window_text.h"

namespace fw_e2e {

namespace {

// The message text's control id in the system's message box template.
constexpr int kMessageTextId = 0xFFFF;

bool IsStatic(const ControlInfo& control) { return lstrcmpiW(control.className.c_str(), L"Static") == 0; }

bool IsButton(const ControlInfo& control) { return lstrcmpiW(control.className.c_str(), L"Button") == 0; }

}  // namespace

std::optional<MessageBoxInfo> ReadMessageBox(HWND window) {
  auto info = DescribeWindow(window);
  if (!info || info->className != L"#32770") return std::nullopt;
  MessageBoxInfo box;
  box.handle = window;
  box.caption = info->caption;
  bool hasText = false;
  for (const auto& control : info->controls) {
    // Static types are values in the low style bits, not separate flags, so the mask must come
    // before the comparison.
    if (IsStatic(control) && (control.style & SS_TYPEMASK) == SS_ICON) {
      box.hasIcon = true;
    } else if (IsStatic(control) && control.id == kMessageTextId && !hasText) {
      box.text = control.text;
      hasText = true;
    } else if (IsButton(control)) {
      // A hidden button is left out but does not disqualify the box.
      if (control.visible) box.buttons.push_back({control.id, control.text});
    } else {
      // A second text static or a control of another kind means this is some other dialog.
      return std::nullopt;
    }
  }
  if (!hasText) return std::nullopt;
  return box;
}

std::vector<MessageBoxInfo> ListMessageBoxes(const std::vector<DWORD>& processIds) {
  WindowQuery query;
  query.processIds = processIds;
  query.className = L"#32770";
  std::vector<MessageBoxInfo> boxes;
  for (HWND window : FindWindows(query))
    if (auto box = ReadMessageBox(window)) boxes.push_back(std::move(*box));
  return boxes;
}

}  // namespace fw_e2e
