#include "ui/device_rows.h"

#include "discovery/version_compare.h"
#include "ui/resources/resource.h"

namespace fw {

bool IsMarkedUpdatable(const DEVICEINFO& device) {
  return !device.strFwVersion.empty() && IsUpdatable(device.strFwVersion, device.strNewFwVersion);
}

std::wstring UpdatableText(const DEVICEINFO& device) { return IsMarkedUpdatable(device) ? L"可更新" : L"N/A"; }

std::wstring DeviceColumnText(const DEVICEINFO& device, int column) {
  switch (column) {
    case kColumnModel:
      return device.strModel;
    case kColumnCompany:
      return device.strCompany;
    case kColumnDrive:
      return device.strDrive;
    case kColumnFwVersion:
      return device.strFwVersion;
    case kColumnNewFwVersion:
      return device.strNewFwVersion;
    case kColumnNewWifiFwVersion:
      return device.strNewWifiFwVersion;
    case kColumnUpdatable:
      return UpdatableText(device);
    default:
      return {};
  }
}

int DeviceRowImageIndex(const DEVICEINFO& device) {
  const int image =
      device.bBatteryInfo != 0 ? static_cast<int>(device.byBatteryLevel) : static_cast<int>(kImageMemoryCard);
  return image <= kImageBatteryFull ? image : kImageNone;
}

bool CanEnableUpdate(const DEVICEINFO& device) { return IsMarkedUpdatable(device) && !device.strNewFwVersion.empty(); }

bool IsListedInDeviceList(const DEVICEINFO& device) { return !device.strFwVersion.empty(); }

std::wstring DeviceListEntryText(const DEVICEINFO& device) {
  return device.strModel + L" (" + device.strFwVersion + L" --> " + device.strNewFwVersion + L")";
}

int DeviceListIconId(const DEVICEINFO& device) {
  switch (device.byBatteryLevel) {
    case 1:
      return IDI_BATTERY_LOW;
    case 2:
      return IDI_BATTERY_HALF;
    default:
      return IDI_BATTERY_FULL;
  }
}

}  // namespace fw
