// Which inventory entries the guided run can update. Neither rule compares versions.
#pragma once
#include <string>
#include <vector>

#include "discovery/device_info.h"

namespace fw {

// Per entry: 1 when the installed and the package version are both known, plus 1 more for a
// model-list entry with a drive and a package version (so such an entry can count twice).
int CountReadyDevices(const std::vector<DEVICEINFO>& devices);
// The first model-list entry with a drive and a package version, or the first entry with an
// installed version (package version not needed); -1 when there is none.
int FindFirstReadyDevice(const std::vector<DEVICEINFO>& devices);

// Whether the entry counts in CountReadyDevices.
bool IsReadyDevice(const DEVICEINFO& device);
// The guided run's pick over `devices`: FindFirstReadyDevice when CountReadyDevices is not 0,
// else -1.
int GuidedRunPick(const std::vector<DEVICEINFO>& devices);

// The firmware version a driver reports for the scanner of entry `index`: the entry's own, or,
// for a model-list entry, that of a driver entry of the same model matched to the same drive
// (the same scanner, reached both ways). Empty when no driver reports one or the index is
// outside `devices`.
std::wstring ReportedInstalledVersion(const std::vector<DEVICEINFO>& devices, int index);

// The same over g_arrDevices.
int CountReadyDevices();
int FindFirstReadyDevice();

}  // namespace fw
