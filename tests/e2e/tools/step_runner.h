// Carries out a window's scripted steps with the harness's actions.
#pragma once

#include "walk_script.h"

#include <windows.h>

#include <string>
#include <vector>

namespace fw_walk {

// Runs the steps in order and stops at the first one that cannot be done, describing it
// in `problem`. True when all were done.
bool RunSteps(HWND window, const std::vector<Step>& steps, std::wstring* problem);

}  // namespace fw_walk
