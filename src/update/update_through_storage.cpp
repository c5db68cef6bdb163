#include "update/update_through_storage.h"

#include <windows.h>

#include <cstdint>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "discovery/device_info.h"
#include "package/file_bytes.h"
#include "update/card_files.h"
#include "update/image_transfer.h"
#include "update/keep_awake.h"
#include "update/volume_scsi.h"
#include "win/clock.h"
#include "win/device_port.h"
#include "win/handles.h"

namespace fw {
namespace {

// The image followed by its zero tail; false when the file cannot be opened or read whole.
bool ReadImage(const std::wstring& path, std::vector<std::uint8_t>& buffer, std::uint32_t& size) {
  if (path.empty()) return false;
  try {
    // A short read would send a damaged image: only the whole file is sent.
    std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(path);
    if (!bytes) return false;
    size = std::uint32_t(bytes->size());
    bytes->resize(bytes->size() + kImageZeroTail, 0);
    buffer = std::move(*bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

UpdateResult UpdateThroughStorage(int index) {
  const DEVICEINFO device = g_arrDevices.GetAt(index);
  // A sleeping PC in the middle of the image transfer can leave the scanner unusable.
  KeepAwakeWhileWriting keepAwake;

  DeviceVolume volume;
  if (!volume.Open(device.strDrive, GENERIC_READ | GENERIC_WRITE)) return kUpdateStorageFailed;

  std::vector<std::uint8_t> image;
  std::uint32_t size = 0;
  if (!ReadImage(FindFirmwareImage(device.strModel), image, size)) return kUpdateStorageFailed;

  VolumeScsiTransport transport(volume);
  return TransferImage(transport, ActiveClock(), image.data(), size);
}

}  // namespace fw
