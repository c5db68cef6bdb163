#pragma once
#include <string>

#include "base/step_failure.h"

namespace fw {

// Deletes a folder with everything below it; read-only, hidden and system files go too.
// Junctions and symbolic links inside are removed themselves and never followed, so nothing
// outside the folder is touched; a link that cannot be removed without touching its target
// stays (and so does the folder). A failure below does not stop the rest from going. Returns
// nothing failed when the folder itself was removed; otherwise the first failure, with the error
// of its call (the folder's own removal when nothing below failed). An empty path does nothing
// and fails. Every call goes through the file-system layer (win/file_system.h).
StepFailure DeleteFolderTree(const std::wstring& folder);

}  // namespace fw
