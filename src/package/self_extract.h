// Self-extraction of a shipped updater: the program image and its package, read through the
// handle held on the updater's own file, are written into a fresh protected extraction folder,
// and the copy is started for the guided update.
#pragma once
#include <functional>
#include <string>

#include "base/step_failure.h"
#include "package/own_program_file.h"

namespace fw {

// Starts the program copy; the product starts it with "-quorvel" (StartProgramCopy). Nothing
// failed when it started; else the failure of the call that did not start it.
using Relauncher = std::function<StepFailure(const std::wstring& programCopy)>;

// The prefix of every extraction folder's name, in %temp%: "ZAA_FW_" and a part unique to the run.
constexpr wchar_t kExtractionFolderPrefix[] = L"ZAA_FW_";

struct ExtractionResult {
  std::wstring strProgramCopy;  // the copy that was started; empty when none was
  StepFailure failure;          // why no copy was started (journaled already)
  bool Relaunched() const { return !failure.Failed(); }
};

// The elevated start, steered by nothing another program of the user can change (SECURITY.md):
// - %temp% is opened as itself (a link or junction is refused) and held so it cannot be moved;
// - a new folder "ZAA_FW_<unique>" is made inside that held folder, in the same call that opens it
//   (nothing of that name may exist), with access rules that let only Administrators and SYSTEM
//   change it (extraction_folder_acl.h), and held open until the copy has started; its path goes
//   into the journal. No earlier folder is ever deleted: nothing is deleted through a folder the
//   user controls;
// - the program image is written from `own` to FW.exe in it (up to 11 attempts, 100 ms apart on
//   the active clock), the package is unpacked from `own` beside it (likewise; an entry named like
//   the copy is refused), and no temporary archive exists;
// - the copy is compared byte for byte with the image and held, unwritable, until `relaunch`
//   has started it.
// Any failure ends the extraction with one journal line naming the step.
ExtractionResult ExtractAndRelaunch(const OwnProgramFile& own, const Relauncher& relaunch);
// The same for a file opened here (tests; the product opens its own file at start).
ExtractionResult ExtractAndRelaunch(const std::wstring& sourceExecutable, const Relauncher& relaunch);
// The product's relaunch: StartProgramCopy(copy, "-quorvel"), not waiting for it.
StepFailure RelaunchForGuidedUpdate(const std::wstring& programCopy);
ExtractionResult ExtractAndRelaunch(const std::wstring& sourceExecutable);

}  // namespace fw
