// "-report FILE": the inventory, as the guided run builds it, written to FILE as JSON.
#pragma once
#include <string>

#include "base/step_failure.h"

namespace fw {

// Builds the inventory afresh (the package beside the program, the installed drivers, the
// drives) and writes its report to `path`: whole or not at all, through a temporary file in the
// same folder and one move, without following any link on the path (partial_output.h): a path
// that passes one is refused, naming it. The failed step with its error; nothing when written.
StepFailure WriteInventoryReport(const std::wstring& path);

// The mode's exit code: 0 when the report was written, 1 otherwise (with a journal line).
int RunInventoryReport(const std::wstring& path);

}  // namespace fw
