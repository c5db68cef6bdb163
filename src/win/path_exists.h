#pragma once
#include <string>

namespace fw {

// True when a find-first search for the path finds a file or folder. An empty path is false;
// one trailing backslash is dropped first. Wildcards in the path act as patterns.
bool PathExists(std::wstring path);

}  // namespace fw
