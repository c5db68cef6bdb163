// The update journal: "Quorvel Firmware Tool\update-log.txt" in the system's program data folder
// for an elevated run (in a folder only administrators change, journal_file.h), else in the user's
// local application data folder; UTF-8, one line per
// update attempt and per failure outside one. It is what a service engineer asks a user for when
// an update went wrong. Writing it never changes what the tool does: a failed write is only
// passed to the debugger output.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/step_failure.h"

namespace fw {

struct UpdateJournalEntry {
  std::wstring strMode;  // "guided", "main window", "device list"
  std::wstring strPath;  // "driver" or "storage"
  std::wstring strModel;
  std::wstring strDrive;
  std::wstring strInstalledVersion;
  std::wstring strPackageVersion;
  unsigned resultCode = 0;    // the update procedure's result code
  std::string strResultName;  // and its short name ("done", "card copy failed")
  bool bSucceeded = false;    // a success line carries no step and no error
  StepFailure failure;        // where a failed attempt stopped
};

// One line per update attempt. True when the line was written.
bool JournalUpdateAttempt(const UpdateJournalEntry& entry);

// One line for a failure outside an update attempt: `source` names the part of the tool
// ("self-extract", "window"), `what` what failed. True when the line was written.
bool JournalFailure(std::wstring_view source, std::wstring_view what, std::uint32_t systemError);
// The same for a failure carried as a StepFailure: its step is what failed.
bool JournalFailure(std::wstring_view source, const StepFailure& failure);

// One line for a step outside an update that a service engineer needs to find its traces (the
// folder a self-extraction unpacked into). True when the line was written.
bool JournalNote(std::wstring_view source, std::wstring_view what);

// The journal's path for a run `elevated` or not; empty when the system names no such folder.
std::wstring UpdateJournalPath(bool elevated);
// The journal's path for this process (RunsElevated).
std::wstring UpdateJournalPath();

}  // namespace fw
