// Who may do what in the extraction folder. The updater runs elevated and starts the copy it
// unpacked, which elevates silently; so nothing of the user's own non-elevated programs may change
// the folder between the unpacking and the relaunch. The folder is made with a protected list
// (nothing inherited from %TEMP%) that lets Administrators and SYSTEM change it, the user read and
// run it, and every file and folder made inside inherit the same entries.
#pragma once
#include <string_view>

#include "win/folder_access_rules.h"

namespace fw {

// The rules for a process running as `userSid` (a SID string; anything else leaves the user's own
// entry out), `elevated` when the process holds the Administrators group. Administrators and SYSTEM: full control.
// OWNER RIGHTS: read and run, so that whoever owns the folder gets no implicit right to rewrite its list (without it
// the owner could; the owner of a folder an elevated administrator makes is Administrators, but a token set to make the
// user its owner would hand the folder back to the user's unelevated programs). The user: read and
// run, so the folder can still be looked at and the copy started. A process without the
// Administrators group (UAC switched off for a standard user) gives the user full control instead:
// its copy then runs with no more rights than the user's other programs, and it must still be able
// to unpack.
FolderAccessRules ExtractionFolderAccess(std::wstring_view userSid, bool elevated);

}  // namespace fw
