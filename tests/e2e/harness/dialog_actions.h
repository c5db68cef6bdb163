// What a user does to a dialog, done with posted messages so that a handler that opens
// a modal window never blocks the harness.
#pragma once

#include <windows.h>

namespace fw_e2e {

// Posts BM_CLICK to the control `controlId` of `dialog`: the button behaves as if clicked
// (check boxes toggle, BN_CLICKED reaches the dialog). False if there is no such control
// or it is hidden or disabled, as a user could not click it then.
bool ClickButton(HWND dialog, int controlId);

// Posts WM_COMMAND(controlId, BN_CLICKED) straight to the dialog, bypassing the button.
bool PostCommand(HWND dialog, int controlId);

// Sets a check box to `checked` by clicking it if needed, then waits up to `timeoutMs`
// for the new state. False if it could not be clicked or the state did not change.
bool SetCheckByClick(HWND dialog, int controlId, bool checked, DWORD timeoutMs);

// Posts a key press (down and up) to the control that has the focus in the window's
// thread, or to the window itself; the dialog's message loop turns Escape into IDCANCEL
// and Enter into the default button. True once the key-down is posted.
bool PressKey(HWND window, UINT virtualKey);
inline bool PressEscape(HWND window) { return PressKey(window, VK_ESCAPE); }
inline bool PressEnter(HWND window) { return PressKey(window, VK_RETURN); }

enum class CloseMethod {
  CloseMessage,   // WM_CLOSE
  SystemCommand,  // WM_SYSCOMMAND SC_CLOSE, as the caption's close button sends
};
bool CloseWindowBy(HWND window, CloseMethod method);

}  // namespace fw_e2e
