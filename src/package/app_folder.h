#pragma once
#include <string>

#include "journal/step_failure.h"

namespace fw {

// The running program's own file as the system knows it: never the command line's first word,
// which names whatever the starter typed (a bare "Updater", a relative path, or another file).
struct OwnProgramPath {
  std::wstring strPath;  // empty when the system gave none
  StepFailure failure;
};
OwnProgramPath GetOwnProgramPath();

// The folder of the running executable, ending with its backslash (empty if the system path
// holds none, which makes the package paths relative to the current folder).
std::wstring GetAppFolder();

}  // namespace fw
