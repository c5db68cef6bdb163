#include "package/folder_chain.h"

#include <windows.h>

#include "win/handles.h"

namespace fw {

bool FolderExists(const std::wstring& path) {
  std::wstring pattern = path;
  if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
  pattern += L"*.*";
  WIN32_FIND_DATAW data;
  FindHandle find(::FindFirstFileW(pattern.c_str(), &data));
  if (!find) return false;
  return (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE)) != 0;
}

bool CreateFolderChain(const std::wstring& path) {
  std::wstring full = path;
  if (full.empty() || full.back() != L'\\') full += L'\\';
  bool last = false;
  for (std::size_t slash = full.find(L'\\'); slash != std::wstring::npos; slash = full.find(L'\\', slash + 1))
    last = ::CreateDirectoryW(full.substr(0, slash).c_str(), nullptr) != FALSE;
  return last;
}

}  // namespace fw
