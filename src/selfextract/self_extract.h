// Self-extraction of a shipped updater: the program image and its package, read through the
// handle held on the updater's own file, are written into a fresh protected extraction folder in
// the system's temporary folder, and the copy is started and waited for.
#pragma once
#include <functional>
#include <string>

#include "base/step_failure.h"
#include "selfextract/extraction_folder_removal.h"
#include "selfextract/extraction_folder_rule.h"
#include "selfextract/own_program_file.h"

namespace fw {

// Starts the program copy and returns when it no longer needs its folder (it has ended); the
// product starts it with "-quorvel" (StartProgramCopy). Nothing failed when it started; else the
// failure of the call that did not start it.
using Relauncher = std::function<StepFailure(const std::wstring& programCopy)>;

// Where a run makes its extraction folder, and which earlier folders there it removes.
struct ExtractionPlace {
  std::wstring strRoot;  // empty: `rootFailure` says why there is none
  StepFailure rootFailure;
  ExtractionFolderJudge isToolsFolder;  // the product's: IsElevatedExtractionFolder
};
// The product's: the system's temporary folder (SystemExtractionRootPath), never one the user's
// environment, registry or shell folders name.
ExtractionPlace SystemExtractionPlace();

struct ExtractionResult {
  std::wstring strProgramCopy;  // the copy that was started; empty when none was
  StepFailure failure;          // why no copy was started (journaled already)
  bool Relaunched() const { return !failure.Failed(); }
};

// The elevated start, steered by nothing another program of the user can change (SECURITY.md):
// - the root (`place`) is opened as itself (a link or junction is refused) and held, on a volume
//   that keeps access lists; earlier runs' folders in it that an elevated run made are removed
//   through handles (extraction_folder_removal.h), one in use is left with a journal note;
// - a new folder "ZAA_FW_<unique>" is made inside that held root, in the same call that opens it
//   (nothing of that name may exist), with access rules that let only Administrators and SYSTEM
//   change it (extraction_folder_acl.h), and held open until the copy has ended; its path goes
//   into the journal;
// - the program image is written from `own` to FW.exe in it (up to 11 attempts, 100 ms apart on
//   the active clock), the package is unpacked from `own` beside it (likewise; an entry named like
//   the copy is refused), and no temporary archive exists;
// - the copy is compared byte for byte with the image and held, unwritable, until `relaunch`
//   returns (the copy has ended); then the folder is removed through its handle (a failure to
//   remove it is a journal note: the next run removes it).
// Any failure ends the extraction with one journal line naming the step.
ExtractionResult ExtractAndRelaunch(const OwnProgramFile& own, const Relauncher& relaunch,
                                    const ExtractionPlace& place = SystemExtractionPlace());
// The same for a file opened here (tests; the product opens its own file at start).
ExtractionResult ExtractAndRelaunch(const std::wstring& sourceExecutable, const Relauncher& relaunch,
                                    const ExtractionPlace& place = SystemExtractionPlace());
// The product's guided relaunch: StartProgramCopy(copy, "-quorvel"), waiting until the copy ends
// so that the holds on its folder last as long as it runs (the updater shows no window: the wait
// pumps nothing).
StepFailure RelaunchForGuidedUpdate(const std::wstring& programCopy);

}  // namespace fw
