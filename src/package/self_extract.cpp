#include "package/self_extract.h"

#include <windows.h>

#include <cwchar>
#include <iterator>

#include "journal/journal_sources.h"
#include "journal/update_journal.h"
#include "package/extraction_folder_security.h"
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
constexpr int kFolderNameAttempts = 16;
constexpr wchar_t kCopyName[] = L"FW.exe";

// Ends the extraction as a failure, with one journal line saying why.
ExtractionResult GiveUp(StepFailure failure) {
  JournalFailure(kJournalSourceSelfExtract, failure);
  return {L"", std::move(failure)};
}

// %temp%, opened as itself and held without delete sharing: it cannot be renamed or swapped for
// a junction while the extraction works in it. A temporary folder that is itself a link or
// junction is refused: what it leads to is not the user's temporary folder.
StepFailure HoldTemporaryFolder(const std::wstring& temp, FileHandle& held) {
  // Asked of the path too: a link made outside the system (one Wine shows from its host) may be
  // opened as what it points to, whatever the open asks.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (const auto error = fs::ReadAttributes(temp, data))
    return StepFailure(L"the temporary folder could not be examined", error);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return StepFailure(L"the temporary folder is a link or junction and is never written through",
                       ERROR_REPARSE_TAG_MISMATCH);
  if (const auto error = fs::OpenFile(temp, FILE_LIST_DIRECTORY | FILE_ADD_SUBDIRECTORY | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, held))
    return StepFailure(L"the temporary folder could not be opened", error);
  DWORD attributes = 0;
  if (const auto error = fs::ReadHandleAttributes(held.Get(), attributes))
    return StepFailure(L"the temporary folder could not be examined", error);
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return StepFailure(L"the temporary folder is a link or junction and is never written through",
                       ERROR_REPARSE_TAG_MISMATCH);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return StepFailure(L"the temporary folder is no folder", ERROR_DIRECTORY);
  return {};
}

// A name no earlier run used: the process and a moment of this one. A name taken already (by an
// earlier run, or by anyone else) is passed over for the next.
std::wstring ExtractionFolderName(int attempt) {
  LARGE_INTEGER counter{};
  ::QueryPerformanceCounter(&counter);
  wchar_t name[64] = {};
  std::swprintf(name, 64, L"%ls%08lX%08lX%02X", kExtractionFolderPrefix, ::GetCurrentProcessId(),
                static_cast<unsigned long>(counter.LowPart), unsigned(attempt));
  return name;
}

// Makes a fresh extraction folder inside the held temporary folder and opens it in the same call
// (nothing of that name may exist, a link included), and holds it without sharing its deletion
// until the copy has started.
StepFailure MakeAndHoldFolder(const FileHandle& temp, const std::wstring& tempPath, std::wstring& folder,
                              FileHandle& held) {
  ExtractionFolderSecurity security;
  if (StepFailure failure = security.Build(); failure.Failed()) return failure;
  for (int attempt = 0;; ++attempt) {
    const std::wstring name = ExtractionFolderName(attempt);
    const auto error = fs::CreateAndOpenFolderIn(temp.Get(), name, security.Attributes(), FILE_LIST_DIRECTORY,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, held);
    if (!error) {
      folder = tempPath + L"\\" + name;
      return {};
    }
    if (error != ERROR_ALREADY_EXISTS || attempt + 1 >= kFolderNameAttempts)
      return StepFailure(L"the extraction folder could not be made", error);
  }
}

// Runs `step` up to 11 times, 100 ms apart: a scanner of new files may hold one for a moment.
template <typename Step>
StepFailure WithRetries(const Step& step) {
  for (int failures = 0;;) {
    StepFailure failure = step();
    if (!failure.Failed()) return failure;
    ActiveClock().Sleep(kRetryWaitMs);
    if (++failures > kMaxRetries) return failure;
  }
}

}  // namespace

StepFailure RelaunchForGuidedUpdate(const std::wstring& programCopy) {
  return StartProgramCopy(programCopy, L"-quorvel").failure;
}

ExtractionResult ExtractAndRelaunch(const OwnProgramFile& own, const Relauncher& relaunch) {
  // A folder that did not expand is never written to: it would be a folder of that odd name
  // below the current one, or another folder cut short.
  const std::wstring temp = ExpandFullPath(L"%temp%");
  if (temp.empty())
    return GiveUp(StepFailure(L"the temporary folder does not expand to a usable path", ::GetLastError()));
  // The copy's path must fit too: a path cut short would be another path.
  if (temp.size() + ExtractionFolderName(0).size() + std::size(kCopyName) + 1 > MAX_PATH)
    return GiveUp(StepFailure(L"the temporary folder does not expand to a usable path", ERROR_FILENAME_EXCED_RANGE));
  if (!own.layout.HasPackage() || own.layout.imageSize > own.layout.lengthWithoutCertificate)
    return GiveUp(StepFailure(L"the updater carries no package behind its program image", ERROR_BAD_FORMAT));
  FileHandle heldTemp;
  if (StepFailure failure = HoldTemporaryFolder(temp, heldTemp); failure.Failed()) return GiveUp(std::move(failure));
  std::wstring folder;
  FileHandle heldFolder;
  if (StepFailure failure = MakeAndHoldFolder(heldTemp, temp, folder, heldFolder); failure.Failed())
    return GiveUp(std::move(failure));
  // Each run has a folder of its own: the journal says which, for whoever looks for its files.
  JournalNote(kJournalSourceSelfExtract, L"unpacking into " + folder);
  const std::wstring copy = folder + L"\\" + kCopyName;
  const HANDLE source = own.file.Get();

  if (StepFailure failure = WithRetries([&] { return WriteProgramCopy(source, own.layout, copy); }); failure.Failed())
    return GiveUp(std::move(failure));
  const StepFailure unpacking = WithRetries([&]() -> StepFailure {
    CZipHelper zip;
    const std::uint64_t start = own.layout.imageSize;
    const std::uint64_t length = own.layout.lengthWithoutCertificate - own.layout.imageSize;
    // The archive layer's step says what stopped it: the entry by its name and why it was refused
    // (a method, a flag, a link, a CRC-32), or the file call that failed.
    if (zip.UnpackEntries(source, start, length, folder, kCopyName) == UnpackOutcome::kFailed)
      return StepFailure(L"the package could not be unpacked: " + zip.GetLastFailure().strStep,
                         zip.GetLastSystemError());
    return {};
  });
  if (unpacking.Failed()) return GiveUp(unpacking);
  // Whatever the package held, what starts is the image this updater carries, and nothing can
  // change it between this check and the start.
  FileHandle heldCopy;
  if (StepFailure failure = HoldMatchingProgramCopy(source, own.layout, copy, heldCopy); failure.Failed())
    return GiveUp(std::move(failure));

  const StepFailure relaunchFailure = relaunch(copy);
  if (relaunchFailure.Failed())
    return GiveUp(StepFailure(L"relaunch of the unpacked copy failed", relaunchFailure.systemError));
  return {copy, {}};
}

ExtractionResult ExtractAndRelaunch(const std::wstring& sourceExecutable, const Relauncher& relaunch) {
  OwnProgramFile own;
  if (StepFailure failure = OpenOwnProgramFile(sourceExecutable, own); failure.Failed())
    return GiveUp(std::move(failure));
  return ExtractAndRelaunch(own, relaunch);
}

ExtractionResult ExtractAndRelaunch(const std::wstring& sourceExecutable) {
  return ExtractAndRelaunch(sourceExecutable, RelaunchForGuidedUpdate);
}

}  // namespace fw
