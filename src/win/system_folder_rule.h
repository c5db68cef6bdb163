// The program data folder as the machine's own settings name it: the ProfileList value under
// HKLM (only administrators change it), e.g. "%SystemDrive%\ProgramData", with %SystemDrive% taken
// from the Windows folder the system names. Never from the process's environment: an elevated
// process started by the user inherits variables the user sets in HKCU\Environment, SystemDrive
// and ProgramData among them. Pure.
#pragma once
#include <string>
#include <string_view>

namespace fw {

// The folder the value names, without a trailing backslash: the value with %SystemDrive% (in any
// case) replaced by the drive of `windowsFolder` ("C:\Windows" gives "C:") and %SystemRoot% or
// %windir% by `windowsFolder` itself. Any other variable, a value that is no full path after the
// replacement (a drive letter, a colon and a backslash), or an empty one gives
// "<drive of windowsFolder>\ProgramData", the system's default. Empty when `windowsFolder` itself
// starts with no drive letter, colon and backslash.
std::wstring ProgramDataFromProfileList(std::wstring_view value, std::wstring_view windowsFolder);

}  // namespace fw
