#include "win/system_folders.h"

#include <windows.h>

#include "win/handles.h"
#include "win/system_folder_rule.h"
#include "win/last_call_failure.h"

namespace fw {

StepFailure SystemWindowsFolder(std::wstring& folder) {
  folder.clear();
  wchar_t windows[MAX_PATH + 1] = {};
  const UINT length = ::GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
  if (length == 0) return LastCallFailure(L"the system names no Windows folder");
  if (length > MAX_PATH) return StepFailure(L"the system's Windows folder is too long", ERROR_BUFFER_OVERFLOW);
  folder.assign(windows, length);
  if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  return {};
}

StepFailure ProgramDataFolder(std::wstring& folder) {
  folder.clear();
  std::wstring windows;
  if (StepFailure failure = SystemWindowsFolder(windows); failure.Failed()) return failure;
  // The key is shared by 32-bit and 64-bit programs; KEY_WOW64_64KEY says so for any redirection.
  HKEY opened = nullptr;
  const LSTATUS open =
      ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &opened);
  if (open != ERROR_SUCCESS)
    return StepFailure(L"opening the machine's profile list (HKLM ProfileList)", static_cast<DWORD>(open));
  const RegistryKey key(opened);
  // As stored: expanding it here would take %SystemDrive% from this process's environment.
  wchar_t value[MAX_PATH + 1] = {};
  DWORD size = sizeof(value);
  const LSTATUS status = ::RegGetValueW(key.Get(), nullptr, L"ProgramData",
                                        RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, value, &size);
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
    return StepFailure(L"reading the machine's program data folder (HKLM ProfileList)", static_cast<DWORD>(status));
  folder = ProgramDataFromProfileList(status == ERROR_SUCCESS ? value : L"", windows);
  if (folder.empty()) return StepFailure(L"the system's Windows folder is no full path", ERROR_BAD_PATHNAME);
  return {};
}

}  // namespace fw
