// Self-extraction of a shipped updater: the program image and its package are written into the
// extraction folder, the package unpacked there, and the copy started for the guided update.
#pragma once
#include <string>

namespace fw {

// Returns the program copy's path when it got as far as the relaunch, or an empty string when
// it gave up.
std::wstring ExtractAndRelaunch(const std::wstring& sourceExecutable);

}  // namespace fw
