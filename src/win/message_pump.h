// The one pump for what waits in the calling thread's queue, where a wait or a teardown must
// serve it outside the thread's own message loop. A message for a dialog goes through
// IsDialogMessage, as in the dialog's own loop, so Tab, the arrows, Enter and Esc keep their
// meaning; a WM_QUIT is put back for the loop that owns it.
#pragma once
#include <windows.h>

namespace fw {

// Dispatches every message queued now, without waiting for more.
void DispatchQueuedMessages();

}  // namespace fw
