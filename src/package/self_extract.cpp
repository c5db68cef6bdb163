#include "package/self_extract.h"

#include <windows.h>

#include "journal/journal_sources.h"
#include "journal/update_journal.h"
#include "package/delete_folder_tree.h"
#include "package/extraction_folder_security.h"
#include "package/package_test.h"
#include "package/split_executable.h"
#include "package/start_program_copy.h"
#include "package/zip_helper.h"
#include "win/clock.h"
#include "win/expand_path.h"
#include "win/file_system.h"
#include "win/handles.h"

namespace fw {
namespace {

constexpr int kMaxRetries = 10;  // 11 attempts in all
constexpr std::uint32_t kRetryWaitMs = 100;

// Ends the extraction as a failure, with one journal line saying why.
ExtractionResult GiveUp(StepFailure failure) {
  JournalFailure(kJournalSourceSelfExtract, failure);
  return {L"", std::move(failure)};
}

bool IsMissing(std::uint32_t error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Whether `copy` is a file of `length` bytes: the program image written whole.
StepFailure CheckProgramCopy(const std::wstring& copy, std::uint32_t length, const wchar_t* step) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (const auto error = fs::ReadAttributes(copy, data)) return StepFailure(step, error);
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || data.nFileSizeHigh != 0 || data.nFileSizeLow != length)
    return StepFailure(step, ERROR_FILE_CORRUPT);
  return {};
}

// The old extraction folder goes whole, never through a link; nothing of it is ever reused.
StepFailure RemoveEarlierFolder(const std::wstring& folder) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const std::uint32_t error = fs::ReadAttributes(folder, data);
  if (IsMissing(error)) return {};
  if (error) return StepFailure(L"the extraction folder could not be examined", error);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return StepFailure(L"the extraction folder is a link or junction and is never written through", 0);
  StepFailure removal = DeleteFolderTree(folder);
  if (removal.Failed())
    return StepFailure(L"the earlier extraction folder could not be removed: " + removal.strStep, removal.systemError);
  return {};
}

// Makes the extraction folder afresh and opens it in the same call (a folder or link of that name
// that appeared since the removal fails it), and holds it open without sharing its deletion until
// the copy has started: the user's own programs may rename what lies in their %TEMP%, and so,
// without the handle, could move the folder away and put one of their own in its place.
StepFailure MakeAndHoldFolder(const std::wstring& folder, FileHandle& held) {
  ExtractionFolderSecurity security;
  if (StepFailure failure = security.Build(); failure.Failed()) return failure;
  if (const auto error = fs::CreateAndOpenFolder(folder, security.Attributes(), FILE_LIST_DIRECTORY,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, held))
    return StepFailure(L"the extraction folder could not be made", error);
  return {};
}

// One split: the archive's path, or why the attempt failed. An attempt whose copy is not the
// whole image removes its archive again.
StepFailure SplitOnce(const std::wstring& copy, const std::wstring& source, std::wstring& archive) {
  std::uint32_t splitError = 0;
  archive = SplitExecutable(copy, source, &splitError);
  if (archive.empty()) return StepFailure(L"the updater could not be split into program and package", splitError);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (const auto error = fs::ReadAttributes(archive, data)) {
    archive.clear();
    return StepFailure(L"the package could not be written to a temporary archive", error);
  }
  StepFailure copyFailure = CheckProgramCopy(copy, GetImageSize(source), L"the program copy was not written whole");
  if (copyFailure.Failed()) {
    if (const auto error = fs::RemoveFile(archive))
      JournalFailure(kJournalSourceSelfExtract, L"the temporary archive could not be deleted", error);
    archive.clear();
  }
  return copyFailure;
}

}  // namespace

StepFailure RelaunchForGuidedUpdate(const std::wstring& programCopy) {
  return StartProgramCopy(programCopy, L"-quorvel").failure;
}

std::wstring ExtractionFolder() { return ExpandFullPath(L"%temp%\\ZAA_FW"); }

ExtractionResult ExtractAndRelaunch(const std::wstring& sourceExecutable, const Relauncher& relaunch) {
  // A folder that did not expand is never written to: it would be a folder of that odd name
  // below the current one, or another folder cut short.
  const std::wstring folder = ExtractionFolder();
  if (folder.empty())
    return GiveUp(StepFailure(L"the temporary folder does not expand to a usable path", ::GetLastError()));
  if (StepFailure failure = RemoveEarlierFolder(folder); failure.Failed()) return GiveUp(std::move(failure));
  FileHandle heldFolder;
  if (StepFailure failure = MakeAndHoldFolder(folder, heldFolder); failure.Failed()) return GiveUp(std::move(failure));
  const std::wstring copy = folder + L"\\FW.exe";

  std::wstring archive;
  for (int failures = 0;;) {
    StepFailure failure = SplitOnce(copy, sourceExecutable, archive);
    if (!failure.Failed()) break;
    ActiveClock().Sleep(kRetryWaitMs);
    if (++failures > kMaxRetries) return GiveUp(std::move(failure));
  }

  for (int failures = 0;;) {
    std::uint32_t error = 0;
    StepFailure failure;
    if (!UnzipArchive(archive, folder, &error))
      failure = StepFailure(L"the package could not be unpacked", error);
    else  // an entry of the package must not have replaced the copy
      failure = CheckProgramCopy(copy, GetImageSize(sourceExecutable), L"the program copy is missing after unpacking");
    if (!failure.Failed()) break;
    ActiveClock().Sleep(kRetryWaitMs);
    if (++failures > kMaxRetries) return GiveUp(std::move(failure));
  }

  const StepFailure relaunchFailure = relaunch(copy);
  const bool started = !relaunchFailure.Failed();
  // The unpacked folder holds all of the archive.
  if (const auto error = fs::RemoveFile(archive))
    JournalFailure(kJournalSourceSelfExtract, L"the temporary archive could not be deleted", error);
  if (!started)
    return GiveUp(StepFailure(L"relaunch of the unpacked copy failed", relaunchFailure.systemError));
  return {copy, {}};
}

ExtractionResult ExtractAndRelaunch(const std::wstring& sourceExecutable) {
  return ExtractAndRelaunch(sourceExecutable, RelaunchForGuidedUpdate);
}

}  // namespace fw
