// Self-extraction of a shipped updater: the program image and its package are written into the
// extraction folder, the package unpacked there, and the copy started for the guided update.
#pragma once
#include <functional>
#include <string>

#include "base/step_failure.h"

namespace fw {

// Starts the program copy; the product starts it with "-quorvel" (StartProgramCopy). Nothing
// failed when it started; else the failure of the call that did not start it.
using Relauncher = std::function<StepFailure(const std::wstring& programCopy)>;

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
// The product's relaunch: StartProgramCopy(copy, "-quorvel"), not waiting for it.
StepFailure RelaunchForGuidedUpdate(const std::wstring& programCopy);
ExtractionResult ExtractAndRelaunch(const std::wstring& sourceExecutable);

}  // namespace fw
