// The whole run of the tool behind its entry point: the application's start and its mode.
#pragma once
#include "app/fw_app.h"

namespace fw {

// Runs `app` and returns the process exit code. Whatever escapes a mode ends the run with a
// "start-up" journal line naming what was thrown and exit code 1, never with a crash.
int RunApplication(CKX_FWApp& app);

}  // namespace fw
