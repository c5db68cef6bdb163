#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "base/step_failure.h"

namespace fw {

// The running program's own file as the system knows it: never the command line's first word,
// which names whatever the starter typed (a bare "Updater", a relative path, or another file).
struct OwnProgramPath {
  std::wstring strPath;  // empty when the system gave none
  StepFailure failure;
};
OwnProgramPath GetOwnProgramPath();

// The loop behind it, for any reader with GetModuleFileNameW's contract: the characters written
// (the whole capacity when the name was cut short), 0 on failure with the error in `error`.
using ModuleNameReader = std::function<std::uint32_t(wchar_t* buffer, std::uint32_t capacity, std::uint32_t& error)>;
OwnProgramPath ReadWholeModuleName(const ModuleNameReader& read);

// The folder of the running executable, ending with its backslash (empty if the system path
// holds none, which makes the package paths relative to the current folder).
std::wstring GetAppFolder();

}  // namespace fw
