// The Linux side of packing a folder tree (archive/tree_packer.h) for fw-pack: folders listed
// with readdir, files read with read(2), the archive written into an open file descriptor.
#pragma once
#include <string>

#include "archive/tree_packer.h"

namespace fw {

// Packs everything below `folder` into an archive written from the current offset of the open
// descriptor `target` (opened for reading and writing), entry names rooted at the folder's own
// name (its last component, trailing slashes ignored), as PackTree lays them out; the same bytes
// FW.exe -zip writes for the same tree. Errors are errno values.
StepFailure PackFolderIntoDescriptor(int target, const std::string& folder, const PackOptions& options);

// The folder's own name as the entry names start with it: "Data" for "build/Data/".
std::string RootNameOf(const std::string& folder);

}  // namespace fw
