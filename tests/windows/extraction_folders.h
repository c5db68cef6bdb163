// The extraction folders a self-extraction made in a root: each run makes its own, "ZAA_FW_" and a
// part unique to the run, and removes it when its copy has ended.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "selfextract/extraction_folder_owner.h"
#include "selfextract/extraction_folder_root.h"
#include "selfextract/self_extract.h"

namespace fw::test {

inline std::vector<std::wstring> ExtractionFoldersIn(const std::wstring& root) {
  std::vector<std::wstring> folders;
  WIN32_FIND_DATAW entry{};
  const std::wstring pattern = root + L"\\" + fw::kExtractionFolderPrefix + L"*";
  HANDLE find = ::FindFirstFileW(pattern.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return folders;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) folders.push_back(root + L"\\" + entry.cFileName);
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
  return folders;
}

// The one extraction folder in `root`; empty when there is none or more than one.
inline std::wstring OnlyExtractionFolderIn(const std::wstring& root) {
  const auto folders = ExtractionFoldersIn(root);
  return folders.size() == 1 ? folders.front() : L"";
}

// A test's own root with the product's rules: the extraction and the removal of earlier folders
// exactly as in the product, in a folder of the test's (the product's root is the system's).
inline fw::ExtractionPlace PlaceIn(const std::wstring& root) {
  fw::ExtractionPlace place;
  place.strRoot = root;
  place.isToolsFolder = fw::IsElevatedExtractionFolder;
  return place;
}

// The system's root, where FW.exe makes its folders (the end-to-end tests look there).
inline std::wstring SystemExtractionRoot() {
  fw::StepFailure failure;
  return fw::SystemExtractionRootPath(failure);
}

}  // namespace fw::test
