// "-quorvel -quiet": the guided update for deployment tools. No window and no message box, not
// even for a failure; every question counts as answered yes; the same inventory and the same
// pick as the guided run. The result is the process exit code (quiet_exit_code.h).
#pragma once

namespace fw {

// Runs the update and returns its exit code. What it does to its pick is DecideQuietAction's: a
// scanner whose driver reports a version not older than the package's is left alone (0), so a
// package run again does not flash it again; a scanner in storage mode is flashed.
int RunQuietUpdate();

}  // namespace fw
