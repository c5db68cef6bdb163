// Which inventory entries the guided run can update. Neither rule compares versions.
#pragma once
#include <vector>

#include "discovery/device_info.h"

namespace fw {

// Per entry: 1 when the installed and the package version are both known, plus 1 more for a
// model-list entry with a drive and a package version (so such an entry can count twice).
int CountReadyDevices(const std::vector<DEVICEINFO>& devices);
// The first model-list entry with a drive and a package version, or the first entry with an
// installed version (package version not needed); -1 when there is none.
int FindFirstReadyDevice(const std::vector<DEVICEINFO>& devices);

// The same over g_arrDevices.
int CountReadyDevices();
int FindFirstReadyDevice();

}  // namespace fw
