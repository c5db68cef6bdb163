#include "ui/device_rows.h"

#include "discovery/update_available.h"
#include "ui/resources/resource.h"

namespace fw {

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
  // Only the upper end is checked. Level 2 gives image 2, level 4 gives kImageNone, and level 0
  // gives index 0, the memory card's image.
  return image <= kImageBatteryFull ? image : kImageNone;
}

int DeviceImageIconId(int image) {
  switch (image) {
    case kImageMemoryCard:
      return IDI_MEMORY_CARD;
    case kImageBatteryLow:
      return IDI_BATTERY_LOW;
    case kImageBatteryHalf:
      return IDI_BATTERY_HALF;
    default:
      return IDI_BATTERY_FULL;
  }
}

bool IsListedInDeviceList(const DEVICEINFO& device) { return !device.strFwVersion.empty(); }

std::wstring DeviceListEntryText(const DEVICEINFO& device) {
  return device.strModel + L" (" + device.strFwVersion + L" --> " + device.strNewFwVersion + L")";
}

int DeviceListImage(const DEVICEINFO& device) {
  switch (device.byBatteryLevel) {
    case 1:
      return kImageBatteryLow;
    case 2:
      return kImageBatteryHalf;
    default:
      return kImageBatteryFull;
  }
}

int DeviceListIconId(const DEVICEINFO& device) { return DeviceImageIconId(DeviceListImage(device)); }

}  // namespace fw
