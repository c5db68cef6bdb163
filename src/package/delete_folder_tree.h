#pragma once
#include <string>

namespace fw {

// Deletes a folder with everything below it; read-only, hidden and system files go too.
// Junctions and symbolic links inside are removed themselves and never followed, so nothing
// outside the folder is touched; a link that cannot be removed without touching its target
// stays (and so does the folder). Failures below are ignored. True when the folder itself was
// removed; an empty path does nothing and gives false.
bool DeleteFolderTree(const std::wstring& folder);

}  // namespace fw
