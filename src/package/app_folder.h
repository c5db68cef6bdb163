#pragma once
#include <string>

namespace fw {

// The folder of the running executable, ending with its backslash (empty if the system path
// holds none, which makes the package paths relative to the current folder).
std::wstring GetAppFolder();

}  // namespace fw
