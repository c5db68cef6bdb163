#include "discovery/update_available.h"

#include "discovery/version_compare.h"

namespace fw {

bool IsMarkedUpdatable(const DEVICEINFO& device) {
  return !device.strFwVersion.empty() && IsUpdatable(device.strFwVersion, device.strNewFwVersion);
}

bool IsUpdateAvailable(const DEVICEINFO& device) {
  return IsMarkedUpdatable(device) && !device.strNewFwVersion.empty();
}

}  // namespace fw
