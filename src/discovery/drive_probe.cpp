#include "discovery/drive_probe.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "discovery/device_info.h"
#include "discovery/drive_identity.h"
#include "win/text_conversion.h"
#include "win/device_port.h"

namespace fw {

bool QueryDriveIdentity(const std::wstring& drive, std::wstring& vendorId, std::wstring& productId) {
  DeviceVolume volume;
  // A drive that does not open is no scanner to ask: not a failure of the probe.
  if (volume.Open(drive, GENERIC_READ) != 0) return false;
  std::vector<std::uint8_t> answer(kStorageDescriptorBufferSize, 0);
  const DWORD size = static_cast<DWORD>(answer.size());
  std::memcpy(answer.data() + 4, &size, sizeof(size));  // the descriptor's Size field
  DWORD returned = 0;
  // A failed query leaves nothing returned, so both texts come out empty.
  if (!volume.QueryStorageProperty(answer.data(), size, &returned)) returned = 0;
  const DriveIdentityText texts = ReadStorageDescriptorTexts(answer.data(), returned);
  vendorId = ThreadAnsiToWide(texts.strVendor);
  productId = ThreadAnsiToWide(texts.strProduct);
  return !vendorId.empty() || !productId.empty();
}

void ProbeDrives() {
  g_arrDevices.ForEach([](DEVICEINFO& device) {
    device.strVendorId.clear();
    device.strProductId.clear();
    device.strDrive.clear();
  });
  const DWORD mask = PortGetLogicalDrives();
  for (int bit = 0; bit < 32; ++bit) {
    if (!(mask & (1u << bit))) continue;
    // Bits past Z give the characters after it, as the drive text is formed from the bit number.
    const std::wstring drive = std::wstring(1, static_cast<wchar_t>(L'A' + bit)) + L":";
    const UINT type = PortGetDriveType(drive);
    if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED) continue;
    std::wstring vendorId, productId;
    if (!QueryDriveIdentity(drive, vendorId, productId)) continue;
    g_arrDevices.ForEach([&](DEVICEINFO& device) {
      if (!DriveMatchesModel(productId, device.strModel)) return;
      device.strVendorId = vendorId;
      device.strProductId = productId;
      device.strDrive = drive;
    });
  }
}

}  // namespace fw
