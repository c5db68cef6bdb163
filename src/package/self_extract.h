// Self-extraction of a shipped updater: the program image and its package are written into the
// extraction folder, the package unpacked there, and the copy started for the guided update.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/step_failure.h"
#include "win/handles.h"

namespace fw {

// Starts the program copy; the product opens it with "-quorvel" (ShellExecuteW, SW_SHOW). True
// when it started; on false the last error says why.
using Relauncher = std::function<bool(const std::wstring& programCopy)>;

// The extraction folder "%temp%\ZAA_FW", expanded; empty when %temp% does not expand to a full
// path of at most MAX_PATH characters.
std::wstring ExtractionFolder();

struct ExtractionResult {
  std::wstring strProgramCopy;  // the copy that was started; empty when none was
  StepFailure failure;          // why no copy was started (journaled already)
  bool Relaunched() const { return !failure.Failed(); }
};

// Removes an earlier extraction folder and makes it afresh, with access rules that let only
// Administrators and SYSTEM change it (extraction_folder_acl.h) and holds it open, so that it
// cannot be moved away, until the copy has started; splits `sourceExecutable` into
// the program copy and a temporary archive (up to 11 attempts, 100 ms apart on the active clock),
// checks the copy is the whole image, unpacks the archive beside it (likewise), relaunches the
// copy and deletes the archive. It gives up, with one journal line, when %temp% does not expand
// (before anything is written), when the extraction folder is a link or junction (never written
// through), cannot be removed or made, when the attempts run out (when the unpacking ran out the
// archive stays), or when the relaunch fails. A failed deletion of the archive after the relaunch
// gets its journal line and leaves the result a success.
ExtractionResult ExtractAndRelaunch(const std::wstring& sourceExecutable, const Relauncher& relaunch);
// The product's relaunch: ShellExecuteW "open", the copy, "-quorvel", no working folder, SW_SHOW.
bool RelaunchForGuidedUpdate(const std::wstring& programCopy);
ExtractionResult ExtractAndRelaunch(const std::wstring& sourceExecutable);

// The unattended relaunch: CreateProcessW of the copy by its full path with `arguments` after
// its own name (quoted as CommandLineToArgvW reads them back), no handles inherited; `process`
// holds the copy so that the caller can wait for it. True when it started; on false the last
// error says why.
bool StartProgramCopy(const std::wstring& programCopy, const std::vector<std::wstring>& arguments,
                      KernelHandle& process);
// Waits for `process` to end and returns its exit code; on failure nothing, with `failure` set.
std::optional<std::uint32_t> WaitForExitCode(HANDLE process, StepFailure& failure);

}  // namespace fw
