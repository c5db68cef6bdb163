// What the two service windows show for an inventory entry: the main window's row (cell texts,
// image) and the device list window's entry (text, battery picture). Whether an update is
// available is discovery's rule (discovery/update_available.h); the rows only say it. Pure code.
#pragma once
#include <string>

#include "discovery/device_info.h"

namespace fw {

// Columns of the main window's table, in display order.
enum DeviceColumn {
  kColumnModel = 0,
  kColumnCompany = 1,
  kColumnDrive = 2,
  kColumnFwVersion = 3,
  kColumnNewFwVersion = 4,
  kColumnNewWifiFwVersion = 5,
  kColumnUpdatable = 6,
  kDeviceColumnCount = 7,
};

// Images of the main window's image list, in the order they are added.
enum DeviceRowImage {
  kImageMemoryCard = 0,
  kImageBatteryLow = 1,
  kImageBatteryHalf = 2,
  kImageBatteryFull = 3,
  kImageNone = -1,  // a battery level outside the list: the row shows no image
};

// "可更新" when IsMarkedUpdatable (update_available.h), else "N/A".
std::wstring UpdatableText(const DEVICEINFO& device);
std::wstring DeviceColumnText(const DEVICEINFO& device, int column);
// The battery level when the scanner reports its battery, else the memory card.
int DeviceRowImageIndex(const DEVICEINFO& device);
// The icon resource of an image of the list: the memory card, battery low, half, or full (for
// any other image).
int DeviceImageIconId(int image);

// The device list window lists only entries with a known installed version.
bool IsListedInDeviceList(const DEVICEINFO& device);
// "<model> (<installed> --> <package>)".
std::wstring DeviceListEntryText(const DEVICEINFO& device);
// The entry's battery picture: battery low for level 1, half for 2, full for any other level,
// whether or not the scanner reports its battery. Its icon and its spoken words follow it.
int DeviceListImage(const DEVICEINFO& device);
// DeviceImageIconId of DeviceListImage.
int DeviceListIconId(const DEVICEINFO& device);

}  // namespace fw
