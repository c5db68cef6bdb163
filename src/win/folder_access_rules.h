// A folder's access list as rules: allow entries for SDDL trustees, their rights and how files
// and folders made inside inherit them, written as the SDDL text the system converts into a
// security descriptor. Pure: the extraction folder and the journal folder build their own lists
// from these types.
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

// The rules as an SDDL security descriptor string with a DACL only (the owner stays the creator's
// default), e.g. "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;OW)(A;OICI;0x1200a9;;;S-1-5-21-1-2-3-1001)".
std::wstring SecurityDescriptorText(const FolderAccessRules& rules);

}  // namespace fw
