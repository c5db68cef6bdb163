// The one decision of what an unattended update ("-quorvel -quiet") does to a scanner: the
// quiet run acts on it, and the inventory report shows it. Pure code.
#pragma once
#include <vector>

#include "discovery/device_info.h"

namespace fw {

enum class QuietAction {
  kNone,     // the quiet run leaves the entry alone: it is not the one the run picks
  kCurrent,  // the picked scanner reports a version not older than the package's: nothing to do
  kUpdate,   // the picked scanner is flashed
};

// What the quiet run does to entry `index` of `devices`. It picks as the guided run does
// (GuidedRunPick) and leaves every other entry alone. Its pick is current when a driver reports
// the scanner's version (ReportedInstalledVersion) and that version is not older than the
// package's, read part by part (CompareVersionParts), or is the same text when either is not a
// version of numbers. Anything else is flashed: also a scanner in storage mode whose driver
// reports no version, since that mode is where a scanner waits for its firmware.
QuietAction DecideQuietAction(const std::vector<DEVICEINFO>& devices, int index);

// "none", "current", "update": the inventory report's quiet_action.
const char* QuietActionName(QuietAction action);

}  // namespace fw
