// The message by which a worker tells its window that it has ended. The window's busy state
// depends on it, so a failed post is retried while the window exists and, when it never gets
// through, reported; the window then learns of the end from its own check of the thread.
#pragma once
#include <windows.h>

namespace fw {

// True when the message was posted.
bool PostFinishMessage(HWND window, UINT message, WPARAM wParam);

}  // namespace fw
