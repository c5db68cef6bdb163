// fw-pack's builder: a shipped updater made from the tool's file and a Data folder on Linux, the
// bytes FW.exe -zip writes for the same inputs (builder/updater_image.h, archive/tree_packer.h).
#pragma once
#include <string>
#include <vector>

#include "base/step_failure.h"
#include "archive/tree_packer.h"

namespace fw {

struct PosixBuildResult {
  StepFailure failure;                 // empty when the output was written
  std::vector<std::wstring> warnings;  // what FW.exe would journal while still building
};

// Writes the program image of `program` (without a trailing certificate or package, the CheckSum
// and security directory cleared), the model's icon "<data>/FW/<output's folder name>/exe.ico"
// when that file is there, then the archive of `data`, into a temporary file beside the output,
// and renames it over the output in one step: an earlier output stays until then, and nothing is
// left behind on a failure. Refused, the failure saying why: a `data` that is not there or no
// folder, an output folder that is not there, a program file whose image the image-size rule
// does not cover exactly, a symbolic link anywhere below `data`, and a tree without the model
// list or the catalogue, unless `allowIncomplete` (then packed, with a warning). Errors are
// errno values; 0 where the step's words are the whole cause.
PosixBuildResult BuildUpdater(const std::string& program, const std::string& data, const std::string& output,
                              const PackOptions& options, bool allowIncomplete = false);

// The name of the folder that holds `output` as its path is written ("Quorvel KX-310" for
// "out/Quorvel KX-310/Updater.exe"; empty without a slash).
std::string OutputFolderName(const std::string& output);

}  // namespace fw
