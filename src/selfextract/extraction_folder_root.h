// The folder the extraction folders are made in, held open for the whole run.
#pragma once
#include <string>

#include "base/step_failure.h"
#include "win/handles.h"

namespace fw {

struct ExtractionRoot {
  std::wstring strPath;
  FileHandle folder;  // lists, adds folders, reads attributes; shares no deletion
};

// The system's temporary folder as extraction_folder_rule.h chooses it from the Windows folder
// the system names (GetSystemWindowsDirectoryW); empty, with the failure, when none is named.
std::wstring SystemExtractionRootPath(StepFailure& failure);

// Opens `path` as itself and holds it without delete sharing, so it cannot be renamed or swapped
// while the run works in it. Refused: a link or junction (what it leads to is not the root), no
// folder, and a folder on a volume that keeps no access lists (the protected descriptor would be
// dropped there without a word).
StepFailure HoldExtractionRoot(const std::wstring& path, ExtractionRoot& root);

}  // namespace fw
