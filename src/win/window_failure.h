// How the window framework and its workers report a failure they cannot return to a caller (an
// exception inside a window or a worker, a window that could not be created, a lost finish
// message): through one reporter that the application installs at start, so that this layer
// needs nothing above it. Without a reporter the failure goes to the debugger output.
#pragma once
#include <string>

#include "base/step_failure.h"

namespace fw {

using WindowFailureReporter = void (*)(const StepFailure& failure);

// Set once at start, before the first window; null removes it.
void InstallWindowFailureReporter(WindowFailureReporter reporter);
void ReportWindowFailure(const StepFailure& failure);

// What the exception being handled is, in words: its what() for a standard exception, the text
// of a thrown string, else a note of an unknown type. Call only inside a catch block.
std::wstring CurrentExceptionText();

}  // namespace fw
