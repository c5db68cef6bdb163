// Where the self-extraction makes its folders, and which folders there are its own: rules on
// names and flags only. Pure.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

// The prefix of every extraction folder's name: "ZAA_FW_" and a part unique to the run.
constexpr wchar_t kExtractionFolderPrefix[] = L"ZAA_FW_";

// The extraction root in the Windows folder the system names (GetSystemWindowsDirectoryW, never
// %windir%): "<windows>\SystemTemp" when that is a plain folder there (Windows 11 makes it and
// lets only administrators and SYSTEM in), else "<windows>\Temp". A SystemTemp that is a link or
// junction, or no folder, is passed over. Nothing of the user's environment, registry or shell
// folders is asked. Empty when `windowsFolder` is no full path of a drive ("C:\Windows").
std::wstring ExtractionRootIn(std::wstring_view windowsFolder, bool systemTempIsPlainFolder);

// Whether a volume with these file-system flags (GetVolumeInformationByHandleW) keeps access
// lists (FILE_PERSISTENT_ACLS): on FAT, exFAT and many network shares a folder's protected
// descriptor would silently be dropped, so no extraction folder is made there.
bool VolumeKeepsAccessLists(std::uint32_t fileSystemFlags);

// Whether `name` (one entry of the root) is named as an extraction folder: the prefix, in any
// case (Windows compares names so), and more after it.
bool IsExtractionFolderName(std::wstring_view name);

}  // namespace fw
