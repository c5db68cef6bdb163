#include "update/card_files.h"

#include <windows.h>

#include <vector>

#include "package/app_folder.h"
#include "package/package_paths.h"
#include "text/wide_text.h"
#include "update/model_name.h"
#include "win/device_port.h"
#include "win/folder_entries.h"
#include "win/handles.h"

namespace fw {
namespace {

bool IsFile(const WIN32_FIND_DATAW& entry) { return !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY); }

bool IsVersionFile(const wchar_t* name) { return LowerText(name) == L"ver.txt"; }

std::wstring FolderOfPattern(const std::wstring& pattern) { return pattern.substr(0, pattern.rfind(L'\\') + 1); }

UpdateResult Failed(StepFailure* failure, UpdateResult result, std::wstring step, std::uint32_t error) {
  if (failure) *failure = {std::move(step), error};
  return result;
}

// Pushes the copy's bytes onto the card before it takes the file's name: a card pulled after the
// rename must not hold a short file under the real name. The copy keeps the package file's
// attributes; a read-only one (a package on a CD) is made writable first, or no later update
// could replace it. The system error, 0 when flushed.
DWORD FlushToCard(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError();
  if ((attributes & FILE_ATTRIBUTE_READONLY) &&
      !::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY))
    return ::GetLastError();
  FileHandle file(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file || !::FlushFileBuffers(file.Get())) return ::GetLastError();
  return 0;
}

// One file onto the card: copied beside its old version, then renamed over it. The partial copy
// is removed again on a failure (best effort: a card that left takes no delete either).
StepFailure CopyOneFile(const std::wstring& source, const std::wstring& destination) {
  const std::wstring partial = destination + kCardPartialSuffix;
  std::wstring step;
  DWORD error = 0;
  // Each error is taken at once: building the step's text comes after.
  if (!::CopyFileW(source.c_str(), partial.c_str(), FALSE)) {
    error = ::GetLastError();
    step = L"copy " + source + L" to " + partial;
  } else if ((error = FlushToCard(partial)) != 0) {
    step = L"flush " + partial;
  } else if (!::MoveFileExW(partial.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = ::GetLastError();
    step = L"replace " + destination + L" with its new copy";
  } else {
    return {};
  }
  ::DeleteFileW(partial.c_str());
  return {std::move(step), error};
}

}  // namespace

UpdateResult CopyFirmwareFiles(const std::wstring& model, const std::wstring& drive, StepFailure* failure) {
  if (!IsPlainFolderName(model))
    return Failed(failure, kUpdateModelFolderMissing, L"find the model folder of \"" + model + L"\"",
                  ERROR_INVALID_NAME);
  const std::wstring pattern = ModelFilesPattern(GetAppFolder(), model);
  const std::wstring folder = FolderOfPattern(pattern);
  // Listed first, so that every error below is the copy's own.
  std::vector<std::wstring> names;
  const bool listed = ForEachFolderEntry(pattern, [&](const WIN32_FIND_DATAW& entry) {
    if (IsFile(entry) && !IsVersionFile(entry.cFileName)) names.emplace_back(entry.cFileName);
    return true;
  });
  if (!listed) {
    const DWORD error = ::GetLastError();
    return Failed(failure, kUpdateModelFolderMissing, L"list the model folder " + folder, error);
  }
  // Nothing handed to the card is no update.
  if (names.empty())
    return Failed(failure, kUpdateCardCopyFailed, L"find a file to copy in " + folder, ERROR_FILE_NOT_FOUND);
  for (const std::wstring& name : names) {
    const std::wstring destination = drive + L"\\" + name;
    // A card that left is not written to again (its letter may soon name another drive); the
    // error is the one the file calls give for a medium that is gone.
    if (PortGetDriveType(drive) != DRIVE_REMOVABLE)
      return Failed(failure, kUpdateCardCopyFailed, L"copy " + destination + L": the card has left", ERROR_NOT_READY);
    StepFailure copy = CopyOneFile(folder + name, destination);
    if (copy.Failed()) return Failed(failure, kUpdateCardCopyFailed, std::move(copy.strStep), copy.systemError);
  }
  return kUpdateDone;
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

std::wstring FindFirmwareImage(const std::wstring& model, StepFailure* failure) {
  if (!IsPlainFolderName(model)) {
    if (failure) *failure = {L"find the model folder of \"" + model + L"\"", ERROR_INVALID_NAME};
    return L"";
  }
  const std::wstring pattern = FirmwareImagePattern(GetAppFolder(), model);
  std::wstring image;
  const bool listed = ForEachFolderEntry(pattern, [&](const WIN32_FIND_DATAW& entry) {
    if (IsFile(entry)) image = FolderOfPattern(pattern) + entry.cFileName;
    return image.empty();
  });
  // A search that found only folders ends like one that found nothing: no image file.
  const DWORD error = listed ? DWORD(ERROR_FILE_NOT_FOUND) : ::GetLastError();
  if (image.empty() && failure) *failure = {L"find the firmware image " + pattern, error};
  return image;
}

}  // namespace fw
