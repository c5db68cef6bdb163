#include "package/temp_file_name.h"

#include <windows.h>

#include <cwchar>

namespace fw {

std::wstring MakeTempFileName() {
  wchar_t temp[MAX_PATH] = {};
  ::ExpandEnvironmentStringsW(L"%temp%", temp, MAX_PATH);
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  wchar_t name[MAX_PATH + 32] = {};
  std::swprintf(name, sizeof(name) / sizeof(name[0]), L"%ls\\ZAA_%04d%02d%02d%02d%02d%02d%03d", temp, now.wYear,
                now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  ::DeleteFileW(name);
  return name;
}

}  // namespace fw
