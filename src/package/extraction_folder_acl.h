// Who may do what in the extraction folder. The updater runs elevated and starts the copy it
// unpacked, which elevates silently; so nothing of the user's own non-elevated programs may change
// the folder between the unpacking and the relaunch. The folder is made with a protected list
// (nothing inherited from %TEMP%) that lets Administrators and SYSTEM change it, the user read and
// run it, and every file and folder made inside inherit the same entries.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// Access rights of the entries (the values of the Windows access masks).
constexpr std::uint32_t kAccessFullControl = 0x1F01FF;  // FILE_ALL_ACCESS
constexpr std::uint32_t kAccessReadAndRun = 0x1200A9;   // FILE_GENERIC_READ | FILE_GENERIC_EXECUTE

struct FolderAccessEntry {
  std::wstring strTrustee;  // an SDDL account alias ("BA", "SY", "OW") or a SID string
  std::uint32_t rights = 0;
  bool bInheritedByFiles = true;    // OBJECT_INHERIT_ACE
  bool bInheritedByFolders = true;  // CONTAINER_INHERIT_ACE
};

struct FolderAccessRules {
  std::vector<FolderAccessEntry> entries;  // all of them allow entries
  bool bProtected = true;                  // nothing inherited from the parent folder
};

// True for a SID string "S-1-<authority>-<sub>..." of digits and single dashes only.
bool IsSidString(std::wstring_view text);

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

// The rules as an SDDL security descriptor string with a DACL only (the owner stays the creator's
// default), e.g. "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;OW)(A;OICI;0x1200a9;;;S-1-5-21-1-2-3-1001)".
std::wstring SecurityDescriptorText(const FolderAccessRules& rules);

}  // namespace fw
