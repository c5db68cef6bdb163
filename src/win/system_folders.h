// Folders the system names for itself, for the steps that may run elevated: never taken from the
// process's environment, the user's registry or the user's shell folders, all of which a program
// with the user's rights sets.
#pragma once
#include <string>

#include "base/step_failure.h"

namespace fw {

// The Windows folder (GetSystemWindowsDirectoryW), without a trailing backslash but for a root.
StepFailure SystemWindowsFolder(std::wstring& folder);

// The machine's program data folder: HKLM's ProfileList value read as it is stored and its
// variables replaced from the Windows folder (win/system_folder_rule.h). A missing value gives
// the system's default.
StepFailure ProgramDataFolder(std::wstring& folder);

}  // namespace fw
