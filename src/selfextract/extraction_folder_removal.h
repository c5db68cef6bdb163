// Removing extraction folders through handles: every entry is listed through its folder's handle,
// opened as itself inside that handle and deleted through its own handle. Nothing is deleted by a
// path, and no link or junction is ever followed: a link is removed as itself, and an entry whose
// open did not open that entry itself (Wine opens a host symbolic link's target, and deleting
// that handle would delete the target) is left where it is.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "base/step_failure.h"
#include "selfextract/extraction_folder_root.h"
#include "win/handles.h"

namespace fw {

// Judges an earlier folder by its security descriptor: the product's is IsElevatedExtractionFolder.
using ExtractionFolderJudge = std::function<bool(PSECURITY_DESCRIPTOR descriptor)>;

// Removes what `folder` holds and then the folder (the handle needs DELETE and FILE_LIST_DIRECTORY;
// it is closed here). A folder, a file or a link that is in use, or was not opened as itself, is
// left, and so is everything above it; the failure names the first such entry.
StepFailure RemoveFolderThroughHandle(FileHandle& folder);

// Removes the folder `name` of `root` as RemoveFolderThroughHandle does, opened as itself inside
// the held root (a run's own folder once nothing holds it: the system's root lets nobody without
// elevation rename or replace an administrators' folder in it).
StepFailure RemoveFolderIn(const ExtractionRoot& root, const std::wstring& name);

// Removes the earlier runs' extraction folders in `root`: each entry named like one is opened as
// itself inside the held root and removed only when `isTools` accepts its descriptor. One that is
// in use (its updater still holds it, or its copy still runs) or cannot be removed is left, with a
// journal note; the run goes on.
void RemoveEarlierExtractionFolders(const ExtractionRoot& root, const ExtractionFolderJudge& isTools);

}  // namespace fw
