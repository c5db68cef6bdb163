/*
 * Forwards a colour or setting change to the dialog's direct children, then invalidates the
 * dialog, its frame and all its descendants for repainting.
 */
#include "win/scheme_change.h"

namespace fw {

bool PassOnSchemeChange(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_SYSCOLORCHANGE && message != WM_SETTINGCHANGE) return false;
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    ::SendMessageW(child, message, wParam, lParam);
  ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return true;
}

}  // namespace fw
