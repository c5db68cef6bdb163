// The Windows side of packing a folder tree (archive/tree_packer.h): folders listed through the
// one folder enumerator, files opened and read through the file-system layer (win/file_system.h)
// and its seam, the archive written into an open file.
#pragma once
#include <string>

#include "base/step_failure.h"
#include "archive/tree_packer.h"
#include "win/handles.h"

namespace fw {

// Packs everything below `folder` into an archive written from the current position of the open
// file `target` (opened for reading and writing), entry names rooted at the folder's own name
// (the text after its last backslash), as PackTree lays them out. The archive's offsets count
// from where it starts, so it reads the same when cut out of the file. Fails, naming the step
// and the path, as PackTree does, and when the folder is not there.
StepFailure PackFolderInto(const FileHandle& target, const std::wstring& folder, const PackOptions& options = {});

}  // namespace fw
