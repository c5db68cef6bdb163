// Environment references in paths, expanded only into a whole, full path.
#pragma once
#include <string>

namespace fw {

// `text` with its environment references (such as %temp%) expanded into at most MAX_PATH
// characters. Empty, with the last error set, when the expansion fails, does not fit (a path cut
// short would be another path), or gives no full path (drive and root, or \\server): an
// undefined variable stays as it was written, and a relative path would land in the current
// folder.
std::wstring ExpandFullPath(const wchar_t* text);

}  // namespace fw
