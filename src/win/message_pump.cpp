#include "win/message_pump.h"

namespace fw {

namespace {
// The system's dialog class: every window made from a dialog template has it.
constexpr ATOM kDialogClassAtom = 32770;

bool IsDialog(HWND window) { return static_cast<ATOM>(::GetClassLongPtrW(window, GCW_ATOM)) == kDialogClassAtom; }

// The dialog the message's window belongs to (itself or its top-level ancestor), or null.
HWND DialogOf(HWND window) {
  if (!window) return nullptr;
  const HWND root = ::GetAncestor(window, GA_ROOT);
  return root && IsDialog(root) ? root : nullptr;
}
}  // namespace

void DispatchQueuedMessages() {
  bool quitSeen = false;
  int quitCode = 0;
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      quitSeen = true;
      quitCode = static_cast<int>(message.wParam);
      continue;
    }
    const HWND dialog = DialogOf(message.hwnd);
    if (dialog && ::IsDialogMessageW(dialog, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  if (quitSeen) ::PostQuitMessage(quitCode);
}

}  // namespace fw
