#include "update/card_files.h"

#include <windows.h>

#include "package/app_folder.h"
#include "package/package_paths.h"
#include "text/wide_text.h"
#include "update/model_name.h"
#include "win/folder_entries.h"
#include "win/handles.h"

namespace fw {
namespace {

bool IsFile(const WIN32_FIND_DATAW& entry) { return !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY); }

bool IsVersionFile(const wchar_t* name) { return LowerText(name) == L"ver.txt"; }

std::wstring FolderOfPattern(const std::wstring& pattern) { return pattern.substr(0, pattern.rfind(L'\\') + 1); }

}  // namespace

bool CopyFirmwareFiles(const std::wstring& model, const std::wstring& drive) {
  if (!IsPlainFolderName(model)) {
    ::SetLastError(ERROR_INVALID_NAME);  // what the journal reports for this failure
    return false;
  }
  const std::wstring pattern = ModelFilesPattern(GetAppFolder(), model);
  const std::wstring folder = FolderOfPattern(pattern);
  return ForEachFolderEntry(pattern, [&](const WIN32_FIND_DATAW& entry) {
    if (!IsFile(entry) || IsVersionFile(entry.cFileName)) return true;
    const std::wstring destination = drive + L"\\" + entry.cFileName;
    ::DeleteFileW(destination.c_str());                                           // a missing file is no error
    ::CopyFileW((folder + entry.cFileName).c_str(), destination.c_str(), FALSE);  // failures are ignored
    return true;
  });
}

bool IsDriveWritable(const std::wstring& drive) {
  const std::wstring probe = drive + L"\\~touch";
  // Create or truncate, read access, no sharing: the card must take a new file.
  FileHandle file(
      ::CreateFileW(probe.c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  file.Reset();
  ::DeleteFileW(probe.c_str());
  return true;
}

std::wstring FindFirmwareImage(const std::wstring& model) {
  if (!IsPlainFolderName(model)) return L"";
  const std::wstring pattern = FirmwareImagePattern(GetAppFolder(), model);
  std::wstring image;
  ForEachFolderEntry(pattern, [&](const WIN32_FIND_DATAW& entry) {
    if (IsFile(entry)) image = FolderOfPattern(pattern) + entry.cFileName;
    return image.empty();
  });
  return image;
}

}  // namespace fw
