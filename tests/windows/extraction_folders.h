// The extraction folders a self-extraction made in a temporary folder: each run makes its own,
// "ZAA_FW_" and a part unique to the run.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "package/self_extract.h"

namespace fw::test {

inline std::vector<std::wstring> ExtractionFoldersIn(const std::wstring& temp) {
  std::vector<std::wstring> folders;
  WIN32_FIND_DATAW entry{};
  const std::wstring pattern = temp + L"\\" + fw::kExtractionFolderPrefix + L"*";
  HANDLE find = ::FindFirstFileW(pattern.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return folders;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) folders.push_back(temp + L"\\" + entry.cFileName);
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
  return folders;
}

// The one extraction folder in `temp`; empty when there is none or more than one.
inline std::wstring OnlyExtractionFolderIn(const std::wstring& temp) {
  const auto folders = ExtractionFoldersIn(temp);
  return folders.size() == 1 ? folders.front() : L"";
}

}  // namespace fw::test
