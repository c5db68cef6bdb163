// An update run on the calling thread behind the wait window, which runs on a thread of its own.
#pragma once
#include <functional>

#include "update/update_result.h"

namespace fw {

class CWinApp;

struct WaitWindowRunResult {
  UpdateResult result = kUpdateNotRun;
  bool bWindowObjectDeleted = false;  // the object was freed after its thread had left it
};

// Starts the wait window's thread, gives it 10 ms (through the clock seam) and waits until the
// window object exists (or the thread has ended), runs `update`, then closes the window, waits
// for its thread to end and deletes the object. The window never stays open after `update` has
// returned, whenever the window came up; the object is never freed while its thread is in it.
// The same holds when `update` throws (the exception goes on up).
WaitWindowRunResult RunBehindWaitWindow(CWinApp* app, const std::function<UpdateResult()>& update);

}  // namespace fw
