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

std::wstring PartialName(const std::wstring& destination) { return destination + kCardPartialSuffix; }

// Removes the partial copies of `destinations` (best effort: a card that left takes no delete
// either; what stays is the tool's own partial name, which the next update overwrites).
void RemovePartials(const std::vector<std::wstring>& destinations) {
  for (const std::wstring& destination : destinations) {
    MakePartialWritable(PartialName(destination));
    fs::RemoveFile(PartialName(destination));
  }
}

// A card that left is not written to again (its letter may soon name another drive); the error
// is the one the file calls give for a medium that is gone.
StepFailure CardLeft(const std::wstring& drive, const std::wstring& step) {
  if (PortGetDriveType(drive) == DRIVE_REMOVABLE) return {};
  return StepFailure(step + L": the card has left", ERROR_NOT_READY);
}

// One file onto the card beside its old version, under its partial name, whole and flushed.
StepFailure StageOnCard(const std::wstring& source, const std::wstring& destination) {
  const std::wstring partial = PartialName(destination);
  MakePartialWritable(partial);
  if (const auto error = fs::CopyFileTo(source, partial, false))
    return StepFailure(L"copy " + source + L" to " + partial, error);
  return FlushToCard(partial);
}

// A read-only card file (set by the user, or copied with its attributes by another tool) refuses
// to be replaced on Windows: the one file about to be replaced is made writable first.
StepFailure MakeReplaceable(const std::wstring& destination) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (const auto error = fs::ReadAttributes(destination, data)) {
    if (error == ERROR_FILE_NOT_FOUND) return {};  // a new name on the card
    return StepFailure(L"read the attributes of " + destination, error);
  }
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) return {};
  if (const auto error = fs::SetAttributes(destination, data.dwFileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY)))
    return StepFailure(L"make " + destination + L" writable", error);
  return {};
}

// The staged copy takes the card file's name in one step.
StepFailure ReplaceWithStaged(const std::wstring& destination) {
  if (StepFailure writable = MakeReplaceable(destination); writable.Failed()) return writable;
  if (const auto moved =
          fs::MoveFileTo(PartialName(destination), destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return StepFailure(L"replace " + destination + L" with its new copy", moved);
  return {};
}

// The failed step, with the card files already replaced when there are any: the card then holds
// part of the new set, and whoever reads the journal must know which part.
StepFailure WithReplacedFiles(StepFailure failure, const std::vector<std::wstring>& replaced) {
  if (replaced.empty()) return failure;
  std::wstring list;
  for (const std::wstring& name : replaced) list += (list.empty() ? L"" : L", ") + name;
  failure.strStep += L" (already replaced: " + list + L")";
  return failure;
}

// Every file is staged under its partial name before the first one replaces its card file, so
// a failure while staging leaves the card's files as they were.
StepFailure CopyAllToCard(const std::wstring& folder, const std::vector<std::wstring>& names,
                          const std::wstring& drive) {
  std::vector<std::wstring> staged;
  for (const std::wstring& name : names) {
    const std::wstring destination = drive + L"\\" + name;
    StepFailure failure = CardLeft(drive, L"copy " + destination);
    if (!failure.Failed()) {
      staged.push_back(destination);
      failure = StageOnCard(folder + name, destination);
    }
    if (failure.Failed()) {
      RemovePartials(staged);
      return failure;
    }
  }
  std::vector<std::wstring> replaced;
  for (size_t next = 0; next < staged.size(); ++next) {
    const std::wstring& destination = staged[next];
    StepFailure failure = CardLeft(drive, L"replace " + destination);
    if (!failure.Failed()) failure = ReplaceWithStaged(destination);
    if (failure.Failed()) {
      RemovePartials(std::vector<std::wstring>(staged.begin() + static_cast<std::ptrdiff_t>(next), staged.end()));
      return WithReplacedFiles(std::move(failure), replaced);
    }
    replaced.push_back(destination);
  }
  return {};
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
  StepFailure copy = CopyAllToCard(folder, names, drive);
  if (copy.Failed()) return Failed(failure, kUpdateCardCopyFailed, std::move(copy.strStep), copy.systemError);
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
