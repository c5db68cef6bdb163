// The package builder: a shipped updater made from this executable and a Data folder.
#pragma once
#include <string>

#include "base/step_failure.h"
#include "archive/folder_packer.h"

namespace fw {

struct PackageBuildResult {
  bool bOutputWritten = false;  // the output holds the program image followed by the archive
  StepFailure failure;          // why it was not written
  // The Data folder could not be packed: the caller tells the user so (FW.exe -zip: the
  // "Zip File Failed!" box). The builder itself shows nothing.
  bool bPackingFailed = false;
};

// Writes the program image of `sourceExecutable` (its computed image size, without a trailing
// certificate, with the CheckSum and the security directory cleared so the result signs
// cleanly) followed by the archive of `dataFolder`, packed as `options` say (FW.exe: on every
// core), into a temporary file in the output's folder, and moves that over the output in one
// step: an earlier output stays until the new one replaces it. The image gets the model's icon
// "<dataFolder>\FW\<output's folder name>\exe.ico" when that icon exists (a failure to apply it
// is journaled; the build goes on). Refused, with a journal line that says why: a Data folder
// that is not there or is a file, an output folder that is not there, a program file whose
// image the image-size rule does not cover exactly, and a link or junction anywhere in the
// tree. A Data folder without a model list or a catalogue is packed, with a warning in the
// journal. A packing that fails sets bPackingFailed; every failure is journaled and leaves
// nothing behind. No window is shown here: what the user sees is the caller's to show.
PackageBuildResult BuildPackageExecutable(const std::wstring& sourceExecutable, const std::wstring& dataFolder,
                                          const std::wstring& outputExecutable, const PackOptions& options = {});

}  // namespace fw
