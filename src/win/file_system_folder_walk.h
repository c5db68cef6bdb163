// Opening a folder that a full path names without following any link on the way: from the root
// of its volume or share down, one component at a time, each opened relative to the handle of
// the one above it. What the walk ends with is the folder the path named when it was walked,
// whatever becomes of that path afterwards.
#pragma once
#include <windows.h>

#include <string>

#include "base/step_failure.h"
#include "win/handles.h"

namespace fw {

// Opens the folder `path` ("C:\a\b", "\\server\share\a", "\\?\C:\a", "\\?\UNC\server\share\a")
// into `folder` with `access` and `share`. Each component must be a plain folder both in the
// listing of the folder above it and as its own handle shows it: a link, a junction or a mounted
// volume (any reparse point) ends the walk with ERROR_REPARSE_TAG_MISMATCH and its path in the
// step; a component that is missing, with ERROR_PATH_NOT_FOUND. Every call goes through the
// file-system layer.
StepFailure OpenFolderWithoutLinks(const std::wstring& path, DWORD access, DWORD share, FileHandle& folder);

}  // namespace fw
