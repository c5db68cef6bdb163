// Whether the package's firmware counts as an update for an inventory entry, as the two service
// windows and the inventory report read it. The unattended run decides by its own reading
// (quiet_action.h). Pure code.
#pragma once

#include "discovery/device_info.h"

namespace fw {

// The windows' version rule: the installed version is known and IsUpdatable holds (the numbers
// with a fraction; equal versions count). The main window's "Updatable" column.
bool IsMarkedUpdatable(const DEVICEINFO& device);

// IsMarkedUpdatable and a package version known: "Update FW" of the main window may be enabled
// for the entry, and the inventory report's update_available.
bool IsUpdateAvailable(const DEVICEINFO& device);

}  // namespace fw
