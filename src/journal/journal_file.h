// The journal file below its root folder: the folder "Quorvel Firmware Tool" opened or made
// inside the held root, the file opened inside the held folder, never through a link.
#pragma once
#include <string>

#include "base/step_failure.h"

namespace fw {

inline constexpr wchar_t kJournalFolderName[] = L"Quorvel Firmware Tool";
inline constexpr wchar_t kJournalFileName[] = L"update-log.txt";

// Appends `line` to the journal under `root` (a full path), keeping it under its cap. The folder
// and the file are each opened as themselves inside the handle of the folder above, held while
// the line is written: a folder or file that is a junction or link, or a file with another hard
// link, receives nothing. `elevated`: the folder is made with the protected descriptor of
// journal_folder_acl.h, and that descriptor, with the Administrators group as owner, is set again
// on a folder and file found there (anyone may make folders in the program data folder, and one
// made first by someone else would be theirs). The step that failed and its system error when
// nothing was written.
StepFailure AppendJournalLineIn(const std::wstring& root, bool elevated, const std::string& line);

}  // namespace fw
