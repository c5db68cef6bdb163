// Making links to folders for tests: an NTFS junction (a mount-point reparse point set with
// FSCTL_SET_REPARSE_POINT) or a folder symbolic link.
#pragma once
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>

namespace fw::test {

// Makes `link` (which must not exist) a junction to the folder `target` (a full path).
inline bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  if (!::CreateDirectoryW(link.c_str(), nullptr)) return false;
  HANDLE handle = ::CreateFileW(link.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ::RemoveDirectoryW(link.c_str());
    return false;
  }
  // REPARSE_DATA_BUFFER's mount-point form: tag, data length, reserved, then four name
  // offsets and lengths in bytes, then "\??\target" and the printable target, each with a NUL.
  const std::wstring substitute = L"\\??\\" + target;
  const WORD substituteBytes = WORD(substitute.size() * sizeof(wchar_t));
  const WORD printBytes = WORD(target.size() * sizeof(wchar_t));
  const WORD pathBytes = WORD(substituteBytes + sizeof(wchar_t) + printBytes + sizeof(wchar_t));
  std::vector<BYTE> buffer(8 + 8 + pathBytes, 0);
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  const WORD dataLength = WORD(8 + pathBytes);
  const WORD names[4] = {0, substituteBytes, WORD(substituteBytes + sizeof(wchar_t)), printBytes};
  std::memcpy(buffer.data(), &tag, 4);
  std::memcpy(buffer.data() + 4, &dataLength, 2);
  std::memcpy(buffer.data() + 8, names, 8);
  std::memcpy(buffer.data() + 16, substitute.c_str(), substituteBytes);
  std::memcpy(buffer.data() + 16 + names[2], target.c_str(), printBytes);
  DWORD returned = 0;
  const BOOL ok = ::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(), DWORD(buffer.size()), nullptr, 0,
                                    &returned, nullptr);
  ::CloseHandle(handle);
  if (!ok) ::RemoveDirectoryW(link.c_str());
  return ok != FALSE;
}

// True when the path is a reparse point (junction or symbolic link) as the file finder sees it.
inline bool IsReparsePoint(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  ::FindClose(find);
  return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A link `tree`\`name` to the folder `outside`: a junction made here where the system can make
// one, otherwise the host symbolic link of that name that make_folder_links.py made (Wine 8
// makes no junction and no symbolic link, but shows a host link to a folder as a reparse
// point). Empty when there is neither.
inline std::wstring FolderLinkInside(const std::wstring& tree, const std::wstring& name, const std::wstring& outside) {
  const std::wstring link = tree + L"\\" + name;
  if (MakeJunction(link, outside)) return link;
  return IsReparsePoint(link) ? link : std::wstring();
}

// Wine opens what a host symbolic link points to even when asked for the link itself, so no
// Windows program can remove such a link there without touching its target.
inline bool RunningUnderWine() {
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

}  // namespace fw::test
