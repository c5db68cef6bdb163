// The program copy of a self-extracting updater: its program image, read through the handle held
// on the updater, written into the extraction folder, and checked by its bytes before it starts.
#pragma once
#include <string>

#include "base/step_failure.h"
#include "pe/appended_package.h"
#include "win/handles.h"

namespace fw {

// Writes the first `layout.imageSize` bytes of `source` to `programCopy` (replacing a partial
// copy of an earlier attempt). A signed source's copy has its checksum and security directory
// cleared, as it carries no certificate. The failure names the call that failed; a source shorter
// than its image is ERROR_BAD_FORMAT.
StepFailure WriteProgramCopy(HANDLE source, const ProgramLayout& layout, const std::wstring& programCopy);

// Opens `programCopy` sharing reading only, so that nothing can write, rename or delete it while
// `held` lives, and compares its bytes with the image read again through `source` (the signature
// fields cleared likewise). Nothing failed when they are equal; ERROR_FILE_CORRUPT when they
// differ (an archive entry, or anything else, replaced the copy).
StepFailure HoldMatchingProgramCopy(HANDLE source, const ProgramLayout& layout, const std::wstring& programCopy,
                                    FileHandle& held);

}  // namespace fw
