#include "package/self_extract.h"

#include <windows.h>
#include <shellapi.h>

#include "package/delete_folder_tree.h"
#include "package/split_executable.h"
#include "package/zip_helper.h"
#include "win/clock.h"
#include "win/path_exists.h"

namespace fw {
namespace {

constexpr int kMaxRetries = 10;  // 11 attempts in all
constexpr std::uint32_t kRetryWaitMs = 100;

}  // namespace

void RelaunchForGuidedUpdate(const std::wstring& programCopy) {
  ::ShellExecuteW(nullptr, L"open", programCopy.c_str(), L"-quorvel", nullptr, SW_SHOW);
}

std::wstring ExtractionFolder() {
  wchar_t folder[MAX_PATH] = {};
  ::ExpandEnvironmentStringsW(L"%temp%\\ZAA_FW", folder, MAX_PATH);
  return folder;
}

std::wstring ExtractAndRelaunch(const std::wstring& sourceExecutable, const Relauncher& relaunch) {
  const std::wstring folder = ExtractionFolder();
  if (folder.size() > 3) DeleteFolderTree(folder);  // whatever an earlier run left goes
  const std::wstring copy = folder + L"\\FW.exe";
  if (!PathExists(folder)) ::CreateDirectoryW(folder.c_str(), nullptr);

  std::wstring archive = SplitExecutable(copy, sourceExecutable);
  for (int failures = 0; archive.empty();) {
    ActiveClock().Sleep(kRetryWaitMs);
    if (++failures > kMaxRetries) return L"";
    archive = SplitExecutable(copy, sourceExecutable);
  }
  if (!PathExists(archive)) return copy;

  for (int failures = 0;;) {
    if (UnzipArchive(archive, folder) && PathExists(copy)) {
      relaunch(copy);
      ::DeleteFileW(archive.c_str());
      return copy;
    }
    ActiveClock().Sleep(kRetryWaitMs);
    if (++failures > kMaxRetries) return L"";
  }
}

std::wstring ExtractAndRelaunch(const std::wstring& sourceExecutable) {
  return ExtractAndRelaunch(sourceExecutable, RelaunchForGuidedUpdate);
}

}  // namespace fw
