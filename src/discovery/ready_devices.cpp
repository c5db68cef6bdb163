#include "discovery/ready_devices.h"

namespace fw {

namespace {
bool StorageEntryReady(const DEVICEINFO& d) {
  return d.bStorageMode == 1 && !d.strDrive.empty() && !d.strNewFwVersion.empty();
}
}  // namespace

int CountReadyDevices(const std::vector<DEVICEINFO>& devices) {
  int count = 0;
  for (const DEVICEINFO& d : devices) {
    if (!d.strFwVersion.empty() && !d.strNewFwVersion.empty()) ++count;
    if (StorageEntryReady(d)) ++count;
  }
  return count;
}

int FindFirstReadyDevice(const std::vector<DEVICEINFO>& devices) {
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (StorageEntryReady(devices[i]) || !devices[i].strFwVersion.empty()) return static_cast<int>(i);
  }
  return -1;
}

int CountReadyDevices() { return CountReadyDevices(g_arrDevices.GetAll()); }
int FindFirstReadyDevice() { return FindFirstReadyDevice(g_arrDevices.GetAll()); }

}  // namespace fw
