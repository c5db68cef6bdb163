// Who may do what in the journal folder of an elevated run, under the system's program data. Any
// user may make folders there, so the folder is the tool's own only with a protected list of its
// own: Administrators and SYSTEM change it, everyone else reads (a user may still hand the
// journal to a service engineer), and the journal file inherits the same entries. Built on the
// folder access rule types (win/folder_access_rules.h), as the extraction folder's are.
#pragma once
#include <string>

#include "win/folder_access_rules.h"

namespace fw {

// Administrators and SYSTEM: full control. OWNER RIGHTS: read, so that the owner gains no
// implicit right to rewrite the list. Users: read (list, read, traverse; no add, write or delete).
FolderAccessRules JournalFolderAccess();

// The rules as an SDDL security descriptor with the Administrators group as owner and group, e.g.
// "O:BAG:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;OW)(A;OICI;0x1200a9;;;BU)".
std::wstring JournalFolderDescriptorText();

}  // namespace fw
