#include "selfextract/extraction_folder_root.h"

#include <windows.h>

#include "selfextract/extraction_folder_rule.h"
#include "win/file_system.h"
#include "win/system_folders.h"

namespace fw {

std::wstring SystemExtractionRootPath(StepFailure& failure) {
  std::wstring windows;
  failure = SystemWindowsFolder(windows);
  if (failure.Failed()) return L"";
  // Asked of the path, not followed: a SystemTemp that is a link or junction is passed over.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const std::wstring systemTemp = ExtractionRootIn(windows, true);
  const bool plainFolder = !systemTemp.empty() && fs::ReadAttributes(systemTemp, data) == 0 &&
                           (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                           !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  std::wstring root = ExtractionRootIn(windows, plainFolder);
  if (root.empty()) failure = StepFailure(L"the system's Windows folder is no full path", ERROR_BAD_PATHNAME);
  return root;
}

StepFailure HoldExtractionRoot(const std::wstring& path, ExtractionRoot& root) {
  root = {};
  // Asked of the path too: a link made outside the system (one Wine shows from its host) may be
  // opened as what it points to, whatever the open asks.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (const auto error = fs::ReadAttributes(path, data))
    return StepFailure(L"the extraction root could not be examined", error);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return StepFailure(L"the extraction root is a link or junction and is never written through",
                       ERROR_REPARSE_TAG_MISMATCH);
  FileHandle held;
  if (const auto error = fs::OpenFile(path, FILE_LIST_DIRECTORY | FILE_ADD_SUBDIRECTORY | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, held))
    return StepFailure(L"the extraction root could not be opened", error);
  DWORD attributes = 0;
  if (const auto error = fs::ReadHandleAttributes(held.Get(), attributes))
    return StepFailure(L"the extraction root could not be examined", error);
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return StepFailure(L"the extraction root is a link or junction and is never written through",
                       ERROR_REPARSE_TAG_MISMATCH);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return StepFailure(L"the extraction root is no folder", ERROR_DIRECTORY);
  DWORD flags = 0;
  if (const auto error = fs::ReadVolumeFlags(held.Get(), flags))
    return StepFailure(L"the extraction root's volume could not be examined", error);
  if (!VolumeKeepsAccessLists(flags))
    return StepFailure(L"the extraction root's volume keeps no access lists, so nothing there can be protected",
                       ERROR_NOT_SUPPORTED);
  root.strPath = path;
  root.folder = std::move(held);
  return {};
}

}  // namespace fw
