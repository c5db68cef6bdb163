#include "package/self_extract.h"

#include <windows.h>
#include <shellapi.h>

#include "journal/journal_sources.h"
#include "journal/update_journal.h"
#include "package/delete_folder_tree.h"
#include "package/split_executable.h"
#include "package/temp_file_name.h"
#include "package/zip_helper.h"
#include "win/clock.h"
#include "win/expand_path.h"
#include "win/path_exists.h"

namespace fw {
namespace {

constexpr int kMaxRetries = 10;  // 11 attempts in all
constexpr std::uint32_t kRetryWaitMs = 100;

// Ends the extraction as a failure, with one journal line saying why.
std::wstring GiveUp(std::wstring_view what, std::uint32_t systemError) {
  JournalFailure(kJournalSourceSelfExtract, what, systemError);
  return L"";
}

}  // namespace

bool RelaunchForGuidedUpdate(const std::wstring& programCopy) {
  const HINSTANCE started = ::ShellExecuteW(nullptr, L"open", programCopy.c_str(), L"-quorvel", nullptr, SW_SHOW);
  // Values above 32 mean the program was started; the others are error codes.
  return reinterpret_cast<INT_PTR>(started) > 32;
}

std::wstring ExtractionFolder() { return ExpandFullPath(L"%temp%\\ZAA_FW"); }

std::wstring ExtractAndRelaunch(const std::wstring& sourceExecutable, const Relauncher& relaunch) {
  // A folder that did not expand is never written to: it would be a folder of that odd name
  // below the current one, or another folder cut short.
  const std::wstring folder = ExtractionFolder();
  if (folder.empty()) return GiveUp(L"the temporary folder does not expand to a usable path", ::GetLastError());
  DeleteFolderTree(folder);  // whatever an earlier run left goes
  const std::wstring copy = folder + L"\\FW.exe";
  if (!PathExists(folder)) ::CreateDirectoryW(folder.c_str(), nullptr);

  std::wstring archive = SplitExecutable(copy, sourceExecutable);
  for (int failures = 0; archive.empty();) {
    const DWORD error = ::GetLastError();
    ActiveClock().Sleep(kRetryWaitMs);
    if (++failures > kMaxRetries) return GiveUp(L"the updater could not be split into program and package", error);
    archive = SplitExecutable(copy, sourceExecutable);
  }
  if (!PathExists(archive)) {
    JournalFailure(kJournalSourceSelfExtract, L"the package could not be written to a temporary archive",
                   ERROR_FILE_NOT_FOUND);
    return copy;
  }

  for (int failures = 0;;) {
    std::uint32_t error = 0;
    const bool unpacked = UnzipArchive(archive, folder, &error);
    if (unpacked && PathExists(copy)) {
      if (!relaunch(copy)) {
        error = ::GetLastError();
        ::DeleteFileW(archive.c_str());  // the unpacked folder holds all of it
        return GiveUp(L"relaunch of the unpacked copy failed", error);
      }
      ::DeleteFileW(archive.c_str());
      return copy;
    }
    if (unpacked) error = ERROR_FILE_NOT_FOUND;  // the program copy is missing
    ActiveClock().Sleep(kRetryWaitMs);
    if (++failures > kMaxRetries)
      return GiveUp(unpacked ? L"the program copy is missing after unpacking" : L"the package could not be unpacked",
                    error);
  }
}

std::wstring ExtractAndRelaunch(const std::wstring& sourceExecutable) {
  return ExtractAndRelaunch(sourceExecutable, RelaunchForGuidedUpdate);
}

}  // namespace fw
