#include "update/card_files.h"

#include <windows.h>

#include <cwctype>

#include "package/app_folder.h"
#include "package/package_paths.h"
#include "update/model_name.h"
#include "win/handles.h"

namespace fw {
namespace {

bool IsDotEntry(const WIN32_FIND_DATAW& entry) {
  return wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0;
}

bool IsFile(const WIN32_FIND_DATAW& entry) {
  return !IsDotEntry(entry) && !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsVersionFile(const wchar_t* name) {
  std::wstring lower(name);
  for (wchar_t& c : lower) c = wchar_t(std::towlower(c));
  return lower == L"ver.txt";
}

std::wstring FolderOfPattern(const std::wstring& pattern) { return pattern.substr(0, pattern.rfind(L'\\') + 1); }

}  // namespace

bool CopyFirmwareFiles(const std::wstring& model, const std::wstring& drive) {
  if (!IsPlainFolderName(model)) return false;
  const std::wstring pattern = ModelFilesPattern(GetAppFolder(), model);
  const std::wstring folder = FolderOfPattern(pattern);
  WIN32_FIND_DATAW entry{};
  FindHandle search(::FindFirstFileW(pattern.c_str(), &entry));
  if (!search) return false;
  do {
    if (!IsFile(entry) || IsVersionFile(entry.cFileName)) continue;
    const std::wstring destination = drive + L"\\" + entry.cFileName;
    ::DeleteFileW(destination.c_str());  // a missing file is no error
    ::CopyFileW((folder + entry.cFileName).c_str(), destination.c_str(), FALSE);  // failures are ignored
  } while (::FindNextFileW(search.Get(), &entry));
  return true;
}

bool IsDriveWritable(const std::wstring& drive) {
  const std::wstring probe = drive + L"\\~touch";
  // Create or truncate, read access, no sharing: the card must take a new file.
  FileHandle file(::CreateFileW(probe.c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  file.Reset();
  ::DeleteFileW(probe.c_str());
  return true;
}

std::wstring FindFirmwareImage(const std::wstring& model) {
  if (!IsPlainFolderName(model)) return L"";
  const std::wstring pattern = FirmwareImagePattern(GetAppFolder(), model);
  WIN32_FIND_DATAW entry{};
  FindHandle search(::FindFirstFileW(pattern.c_str(), &entry));
  if (!search) return L"";
  do {
    if (IsFile(entry)) return FolderOfPattern(pattern) + entry.cFileName;
  } while (::FindNextFileW(search.Get(), &entry));
  return L"";
}

}  // namespace fw
