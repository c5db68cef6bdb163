#include "selfextract/self_extract.h"

#include <windows.h>

#include <cwchar>
#include <iterator>

#include "journal/journal_sources.h"
#include "journal/update_journal.h"
#include "selfextract/extraction_folder_owner.h"
#include "selfextract/extraction_folder_root.h"
#include "selfextract/extraction_folder_security.h"
#include "selfextract/program_copy.h"
#include "selfextract/start_program_copy.h"
#include "archive/zip_helper.h"
#include "win/clock.h"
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

// Makes a fresh extraction folder inside the held root and opens it in the same call (nothing of
// that name may exist, a link included), and holds it without sharing its deletion until the copy
// has ended.
StepFailure MakeAndHoldFolder(const ExtractionRoot& root, std::wstring& folder, FileHandle& held) {
  ExtractionFolderSecurity security;
  if (StepFailure failure = security.Build(); failure.Failed()) return failure;
  for (int attempt = 0;; ++attempt) {
    const std::wstring name = ExtractionFolderName(attempt);
    const auto error = fs::CreateAndOpenFolderIn(root.folder.Get(), name, security.Attributes(), FILE_LIST_DIRECTORY,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, held);
    if (!error) {
      folder = root.strPath + L"\\" + name;
      return {};
    }
    if (error != ERROR_ALREADY_EXISTS || attempt + 1 >= kFolderNameAttempts)
      return StepFailure(L"the extraction folder could not be made", error);
  }
}

// Runs `step` up to 11 times, 100 ms apart: a scanner of new files may hold one for a moment. A
// failure no system call reported (a package that is damaged, or holds what is never unpacked) is
// the same at every attempt, and ends the step at once.
template <typename Step>
StepFailure WithRetries(const Step& step) {
  for (int failures = 0;;) {
    StepFailure failure = step();
    if (!failure.Failed() || failure.systemError == 0) return failure;
    ActiveClock().Sleep(kRetryWaitMs);
    if (++failures > kMaxRetries) return failure;
  }
}

// The run's own folder goes when the run ends (its copy has ended, or it never started): the hold
// ends (it shares no deletion, not even with this run) and the folder is opened again as itself
// inside the held root. What cannot go then stays for the next run, with a journal note.
class OwnFolderRemoval {
 public:
  OwnFolderRemoval(const ExtractionRoot& root, FileHandle& folder, const std::wstring& path)
      : m_root(root), m_folder(folder), m_path(path) {}
  ~OwnFolderRemoval() {
    m_folder.Reset();
    const std::wstring name = m_path.substr(m_path.rfind(L'\\') + 1);
    if (StepFailure failure = RemoveFolderIn(m_root, name); failure.Failed())
      JournalNote(kJournalSourceSelfExtract, L"the extraction folder " + m_path + L" stays for the next run (" +
                                                 failure.strStep + L", error " + std::to_wstring(failure.systemError) +
                                                 L")");
  }
  OwnFolderRemoval(const OwnFolderRemoval&) = delete;
  OwnFolderRemoval& operator=(const OwnFolderRemoval&) = delete;

 private:
  const ExtractionRoot& m_root;
  FileHandle& m_folder;
  const std::wstring& m_path;
};

}  // namespace

ExtractionPlace SystemExtractionPlace() {
  ExtractionPlace place;
  place.strRoot = SystemExtractionRootPath(place.rootFailure);
  place.isToolsFolder = IsElevatedExtractionFolder;
  return place;
}

StepFailure RelaunchForGuidedUpdate(const std::wstring& programCopy) {
  return StartProgramCopy(programCopy, L"-quorvel", CopyWait::kUntilItEnds).failure;
}

ExtractionResult ExtractAndRelaunch(const OwnProgramFile& own, const Relauncher& relaunch,
                                    const ExtractionPlace& place) {
  if (place.strRoot.empty())
    return GiveUp(place.rootFailure.Failed() ? place.rootFailure
                                             : StepFailure(L"no extraction root is named", ERROR_PATH_NOT_FOUND));
  // The copy's path must fit too: a path cut short would be another path.
  if (place.strRoot.size() + ExtractionFolderName(0).size() + std::size(kCopyName) + 1 > MAX_PATH)
    return GiveUp(StepFailure(L"the extraction root's path is too long", ERROR_FILENAME_EXCED_RANGE));
  if (!own.layout.HasPackage() || own.layout.imageSize > own.layout.lengthWithoutCertificate)
    return GiveUp(StepFailure(L"the updater carries no package behind its program image", ERROR_BAD_FORMAT));
  ExtractionRoot root;
  if (StepFailure failure = HoldExtractionRoot(place.strRoot, root); failure.Failed())
    return GiveUp(std::move(failure));
  // Nothing piles up: what earlier runs left (a run ended before its copy did) goes now.
  if (place.isToolsFolder) RemoveEarlierExtractionFolders(root, place.isToolsFolder);
  std::wstring folder;
  FileHandle heldFolder;
  if (StepFailure failure = MakeAndHoldFolder(root, folder, heldFolder); failure.Failed())
    return GiveUp(std::move(failure));
  const OwnFolderRemoval removal(root, heldFolder, folder);  // after every hold below has ended
  // Each run has a folder of its own: the journal says which, for whoever looks for its files.
  JournalNote(kJournalSourceSelfExtract, L"unpacking into " + folder);
  const std::wstring copy = folder + L"\\" + kCopyName;
  const HANDLE source = own.file.Get();

  if (StepFailure failure = WithRetries([&] { return WriteProgramCopy(source, own.layout, copy); }); failure.Failed())
    return GiveUp(std::move(failure));
  const StepFailure unpacking = WithRetries([&]() -> StepFailure {
    const std::uint64_t start = own.layout.imageSize;
    const std::uint64_t length = own.layout.lengthWithoutCertificate - own.layout.imageSize;
    // The archive layer's step says what stopped it: the entry by its name and why it was refused
    // (a method, a flag, a link, a CRC-32), or the file call that failed.
    const Unpacking unpacked = UnzipArchive(source, start, length, folder, kCopyName);
    if (unpacked.outcome == UnpackOutcome::kFailed)
      return StepFailure(L"the package could not be unpacked: " + unpacked.failure.strStep,
                         unpacked.failure.systemError);
    return {};
  });
  if (unpacking.Failed()) return GiveUp(unpacking);
  // Whatever the package held, what starts is the image this updater carries, and nothing can
  // change it between this check and the start.
  FileHandle heldCopy;
  if (StepFailure failure = HoldMatchingProgramCopy(source, own.layout, copy, heldCopy); failure.Failed())
    return GiveUp(std::move(failure));

  const StepFailure relaunchFailure = relaunch(copy);
  heldCopy.Reset();
  if (relaunchFailure.Failed())
    return GiveUp(StepFailure(L"relaunch of the unpacked copy failed", relaunchFailure.systemError));
  return {copy, {}};
}

ExtractionResult ExtractAndRelaunch(const std::wstring& sourceExecutable, const Relauncher& relaunch,
                                    const ExtractionPlace& place) {
  OwnProgramFile own;
  if (StepFailure failure = OpenOwnProgramFile(sourceExecutable, own); failure.Failed())
    return GiveUp(std::move(failure));
  return ExtractAndRelaunch(own, relaunch, place);
}

}  // namespace fw
