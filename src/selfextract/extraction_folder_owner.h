// Whether a folder is one the self-extraction made elevated, judged by its security descriptor
// alone: only such a folder may an elevated run remove. Users may make folders of any name in
// the system's temporary folder (Windows lets them create entries in C:\Windows\Temp), so the
// name proves nothing.
#pragma once
#include <windows.h>

namespace fw {

// True when `descriptor` (owner and access list, as read from the folder or built in memory):
// - is owned by Administrators or SYSTEM (the owner of what an elevated administrator makes; a
//   user's own folder, link or junction is owned by the user);
// - has a protected access list (nothing inherited from the root), as the tool makes it;
// - lets nobody but Administrators and SYSTEM more than read and run it (no right to write,
//   delete, change its list or take it), and holds no entry of any kind but allow and deny.
bool IsElevatedExtractionFolder(PSECURITY_DESCRIPTOR descriptor);

}  // namespace fw
