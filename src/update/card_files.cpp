#include "update/card_files.h"

#include <windows.h>

#include <vector>

#include "package/app_folder.h"
#include "package/package_paths.h"
#include "text/wide_text.h"
#include "update/model_name.h"
#include "win/device_port.h"
#include "win/file_system.h"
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
// could replace it. The failed step with its system error; none when flushed.
StepFailure FlushToCard(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (const auto error = fs::ReadAttributes(path, data)) return StepFailure(L"read the attributes of " + path, error);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
    if (const auto error = fs::SetAttributes(path, data.dwFileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY)))
      return StepFailure(L"make " + path + L" writable", error);
  }
  FileHandle file;
  if (const auto error = fs::OpenFile(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, file))
    return StepFailure(L"open " + path + L" to flush it", error);
  if (const auto error = fs::FlushFile(file.Get())) return StepFailure(L"flush " + path, error);
  // The close is the last word of a written file.
  if (const auto error = fs::CloseFile(file)) return StepFailure(L"close " + path + L" after its flush", error);
  return {};
}

// The partial copy of a read-only package file is read-only until FlushToCard: made writable
// before it is copied over or removed, or a copy left by an update cut short would refuse every
// later one. Unchecked: a partial that is not there is the usual case, and a refusal shows in
// the copy's or the removal's own result.
void MakePartialWritable(const std::wstring& partial) { fs::SetAttributes(partial, FILE_ATTRIBUTE_NORMAL); }

// One file onto the card: copied beside its old version, then renamed over it. The partial copy
// is removed again on a failure (best effort: a card that left takes no delete either; what
// stays is the tool's own partial name, which the next update overwrites).
StepFailure CopyOneFile(const std::wstring& source, const std::wstring& destination) {
  const std::wstring partial = destination + kCardPartialSuffix;
  MakePartialWritable(partial);
  StepFailure failure;
  if (const auto error = fs::CopyFileTo(source, partial, false)) {
    failure = StepFailure(L"copy " + source + L" to " + partial, error);
  } else if (StepFailure flush = FlushToCard(partial); flush.Failed()) {
    failure = std::move(flush);
  } else if (const auto moved =
                 fs::MoveFileTo(partial, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    failure = StepFailure(L"replace " + destination + L" with its new copy", moved);
  } else {
    return {};
  }
  MakePartialWritable(partial);
  fs::RemoveFile(partial);
  return failure;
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
  const std::uint32_t listing = ForEachFolderEntry(pattern, [&](const WIN32_FIND_DATAW& entry) {
    if (IsFile(entry) && !IsVersionFile(entry.cFileName)) names.emplace_back(entry.cFileName);
    return true;
  });
  // A listing cut short would hand the card only some of the files.
  if (listing) return Failed(failure, kUpdateModelFolderMissing, L"list the model folder " + folder, listing);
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

bool IsDriveWritable(const std::wstring& drive, std::uint32_t* probeError) {
  const std::wstring probe = drive + L"\\~touch";
  // Create or truncate, read access, no sharing: the card must take a new file.
  FileHandle file;
  if (const std::uint32_t error =
          fs::OpenFile(probe, GENERIC_READ, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, file)) {
    if (probeError) *probeError = error;
    return false;
  }
  // The probe was created: the card takes files, whatever its close and removal say (a probe
  // left behind is the tool's own name, overwritten by the next probe).
  fs::CloseFile(file);
  fs::RemoveFile(probe);
  return true;
}

std::wstring FindFirmwareImage(const std::wstring& model, StepFailure* failure) {
  if (!IsPlainFolderName(model)) {
    if (failure) *failure = {L"find the model folder of \"" + model + L"\"", ERROR_INVALID_NAME};
    return L"";
  }
  const std::wstring pattern = FirmwareImagePattern(GetAppFolder(), model);
  std::wstring image;
  const std::uint32_t listing = ForEachFolderEntry(pattern, [&](const WIN32_FIND_DATAW& entry) {
    if (IsFile(entry)) image = FolderOfPattern(pattern) + entry.cFileName;
    return image.empty();
  });
  // A search that found only folders ends like one that found nothing: no image file.
  const std::uint32_t error = listing ? listing : std::uint32_t(ERROR_FILE_NOT_FOUND);
  if (image.empty() && failure) *failure = {L"find the firmware image " + pattern, error};
  return image;
}

}  // namespace fw
