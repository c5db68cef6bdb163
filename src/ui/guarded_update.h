// The update worker's body of both service windows: whatever happens inside the update, the
// worker ends with a result it can post, so the window always leaves its busy state.
#pragma once
#include <functional>

#include "update/update_result.h"

namespace fw {

// Runs `update` and returns its result. An exception of any type gives kUpdateNotRun: the
// inventory's invalid-argument one (the entry is gone) as a failed update, any other reported
// to the window-failure reporter, naming `window` ("main window") and what was thrown.
UpdateResult RunGuardedUpdate(const wchar_t* window, const std::function<UpdateResult()>& update);

}  // namespace fw
