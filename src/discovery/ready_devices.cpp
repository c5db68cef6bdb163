#include "discovery/ready_devices.h"

#include "text/wide_text.h"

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

bool IsReadyDevice(const DEVICEINFO& d) {
  return (!d.strFwVersion.empty() && !d.strNewFwVersion.empty()) || StorageEntryReady(d);
}

int GuidedRunPick(const std::vector<DEVICEINFO>& devices) {
  // The count is asked first because the finder also accepts an entry with an installed version
  // and no package version; alone in the list it counts 0, so the pick is -1 and not its index.
  return CountReadyDevices(devices) == 0 ? -1 : FindFirstReadyDevice(devices);
}

std::wstring ReportedInstalledVersion(const std::vector<DEVICEINFO>& devices, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= devices.size()) return L"";
  const DEVICEINFO& scanner = devices[static_cast<std::size_t>(index)];
  if (!scanner.strFwVersion.empty() || scanner.bStorageMode != 1 || scanner.strDrive.empty())
    return scanner.strFwVersion;
  for (const DEVICEINFO& d : devices) {
    if (d.bStorageMode != 1 && !d.strFwVersion.empty() && d.strDrive == scanner.strDrive &&
        LowerText(TrimWide(d.strModel)) == LowerText(TrimWide(scanner.strModel)))
      return d.strFwVersion;
  }
  return L"";
}

int CountReadyDevices() { return CountReadyDevices(g_arrDevices.GetAll()); }
int FindFirstReadyDevice() { return FindFirstReadyDevice(g_arrDevices.GetAll()); }

}  // namespace fw
