#include "package/temp_file_name.h"

#include <windows.h>

#include <cwchar>

namespace fw {
namespace {

bool IsFullPath(const std::wstring& path) {
  const bool driveRoot = path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
  const bool server = path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\';
  return driveRoot || server;
}

}  // namespace

std::wstring ExpandFullPath(const wchar_t* text) {
  wchar_t expanded[MAX_PATH] = {};
  const DWORD needed = ::ExpandEnvironmentStringsW(text, expanded, MAX_PATH);
  if (needed == 0) return L"";
  if (needed > MAX_PATH) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return L"";
  }
  const std::wstring path = expanded;
  if (!IsFullPath(path)) {
    ::SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return L"";
  }
  return path;
}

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
  ::DeleteFileW(name);
  return name;
}

}  // namespace fw
