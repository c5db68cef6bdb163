#include "package/temp_file_name.h"

#include <windows.h>

#include <cwchar>

#include "win/expand_path.h"
#include "win/file_system.h"

namespace fw {
std::wstring MakeTempFileName() {
  const std::wstring temp = ExpandFullPath(L"%temp%");
  if (temp.empty()) return L"";
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  wchar_t name[MAX_PATH] = {};
  const int written = std::swprintf(name, MAX_PATH, L"%ls\\ZAA_%04d%02d%02d%02d%02d%02d%03d", temp.c_str(), now.wYear,
                                    now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  if (written < 0 || written >= MAX_PATH) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return L"";
  }
  // A file of that name that stays would be written through; the caller tries again later. (A
  // missing folder is left to the creation of the file, which fails on it.)
  const std::uint32_t error = fs::RemoveFile(name);
  if (error && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    ::SetLastError(error);
    return L"";
  }
  return name;
}

}  // namespace fw
