/*
 * Expands environment references into a fixed buffer and hands the result on only when it fits and
 * starts at a drive root or a server name.
 */
#include "win/expand_path.h"

#include <windows.h>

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
  // The count includes the terminating null, so a count of exactly MAX_PATH still fits.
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

}  // namespace fw
