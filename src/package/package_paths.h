// Where the package's files lie, relative to the application folder (which ends in a backslash).
#pragma once
#include <string>
#include <string_view>

namespace fw {

// Everything up to and including the last backslash of a module path; empty without one.
std::wstring FolderOfModulePath(std::wstring_view modulePath);

std::wstring AdditionalIniPath(std::wstring_view appFolder);                              // "%sData\Additional.ini"
std::wstring InfoIniPath(std::wstring_view appFolder);                                    // "%sData\info.ini"
std::wstring VersionFilePath(std::wstring_view appFolder, std::wstring_view model);       // "%sData\FW\%s\ver.txt"
std::wstring ModelFilesPattern(std::wstring_view appFolder, std::wstring_view model);     // "%sData\FW\%s\*.*"
std::wstring FirmwareImagePattern(std::wstring_view appFolder, std::wstring_view model);  // "%sData\FW\%s\*.bin"

}  // namespace fw
