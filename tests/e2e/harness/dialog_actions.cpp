/*
 * Drives a dialog by control id or by focus. Clicks, commands, keys and close requests are posted,
 * so a true result says only that the message was queued; SetCheckByClick alone goes on to poll
 * for the effect.
 */
#include "dialog_actions.h"

#include "controls.h"
#include "wait.h"

namespace fw_e2e {

namespace {

HWND ClickableControl(HWND dialog, int controlId) {
  HWND control = GetDlgItem(dialog, controlId);
  if (!control || !IsWindowVisible(control) || !IsWindowEnabled(control)) return nullptr;
  return control;
}

// The focused window of `window`'s thread when it lies inside `window`.
HWND FocusWithin(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  if (!GetGUIThreadInfo(thread, &info) || !info.hwndFocus) return nullptr;
  // A thread can own several top-level windows, and focus in another one must not draw the key
  // away from this window.
  if (info.hwndFocus == window || IsChild(window, info.hwndFocus)) return info.hwndFocus;
  return nullptr;
}

// Builds the lParam of a key message: repeat count 1, the scan code in bits 16 to 23 and, for a
// release, the previous-state and transition bits. Scan code 0x1C gives 0x001C0001 for down and
// 0xC01C0001 for up.
LPARAM KeyParam(UINT virtualKey, bool up) {
  const UINT scanCode = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
  LPARAM param = 1 | (static_cast<LPARAM>(scanCode & 0xFF) << 16);
  if (up) param |= (1u << 30) | (1u << 31);
  return param;
}

}  // namespace

bool ClickButton(HWND dialog, int controlId) {
  HWND button = ClickableControl(dialog, controlId);
  return button && PostMessageW(button, BM_CLICK, 0, 0);
}

bool PostCommand(HWND dialog, int controlId) {
  // The command is posted even if the control is hidden, disabled or missing; lParam is null when
  // it is missing.
  HWND control = GetDlgItem(dialog, controlId);
  return PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(controlId, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

bool SetCheckByClick(HWND dialog, int controlId, bool checked, DWORD timeoutMs) {
  HWND button = ClickableControl(dialog, controlId);
  if (!button) return false;
  const int wanted = checked ? BST_CHECKED : BST_UNCHECKED;
  auto state = ButtonCheckState(button);
  if (!state) return false;
  // A click toggles, so clicking a box already in the wanted state would undo it.
  if (*state == wanted) return true;
  if (!PostMessageW(button, BM_CLICK, 0, 0)) return false;
  // A failed read is an empty optional, which differs from `wanted`, so polling goes on.
  return PollUntil([&] { return ButtonCheckState(button) == wanted; }, timeoutMs);
}

bool PressKey(HWND window, UINT virtualKey) {
  if (!IsWindow(window)) return false;
  HWND target = FocusWithin(window);
  if (!target) target = window;
  if (!PostMessageW(target, WM_KEYDOWN, virtualKey, KeyParam(virtualKey, false))) return false;
  // The press is what the dialog acts on: Escape may have ended it, window and all, before the
  // release is posted, and the release then has nowhere to go.
  PostMessageW(target, WM_KEYUP, virtualKey, KeyParam(virtualKey, true));
  return true;
}

bool CloseWindowBy(HWND window, CloseMethod method) {
  switch (method) {
    case CloseMethod::CloseMessage:
      return PostMessageW(window, WM_CLOSE, 0, 0);
    case CloseMethod::SystemCommand:
      return PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  return false;
}

}  // namespace fw_e2e
