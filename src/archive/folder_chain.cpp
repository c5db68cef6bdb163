/*
 * Tests for and creates folders through the file-system layer, in both cases after giving the path
 * a trailing backslash if it lacks one.
 */
#include "archive/folder_chain.h"

#include <windows.h>

#include "win/file_system.h"
#include "win/handles.h"

namespace fw {

bool FolderExists(const std::wstring& path) {
  std::wstring pattern = path;
  if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
  pattern += L"*.*";
  WIN32_FIND_DATAW data;
  FindHandle find;
  if (fs::FindFirst(pattern, data, find)) return false;
  return (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE)) != 0;
}

bool CreateFolderChain(const std::wstring& path) {
  std::wstring full = path;
  if (full.empty() || full.back() != L'\\') full += L'\\';
  std::uint32_t last = ERROR_INVALID_NAME;
  // For C:\a\b this tries C:, C:\a and C:\a\b, each result replacing the one before. The backslash
  // appended above guarantees at least one pass.
  for (std::size_t slash = full.find(L'\\'); slash != std::wstring::npos; slash = full.find(L'\\', slash + 1))
    last = fs::CreateFolder(full.substr(0, slash), nullptr);
  // The caller reads why the last creation failed (and only that).
  if (last) ::SetLastError(last);
  return last == 0;
}

}  // namespace fw
