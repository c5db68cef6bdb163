#include "update/update_through_storage.h"

#include <windows.h>

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "discovery/device_info.h"
#include "win/file_bytes.h"
#include "update/card_files.h"
#include "update/image_transfer.h"
#include "update/keep_awake.h"
#include "update/volume_scsi.h"
#include "win/clock.h"
#include "win/device_port.h"
#include "win/handles.h"

namespace fw {
namespace {

// The image followed by its zero tail; false when the file cannot be opened or read whole, with
// `error` the system error of the call that failed.
bool ReadImage(const std::wstring& path, std::vector<std::uint8_t>& buffer, std::uint32_t& size, std::uint32_t& error) {
  try {
    // A short read would send a damaged image: only the whole file is sent.
    WholeFile read = ReadWholeFile(path);
    if (read.failure.Failed()) {
      error = read.failure.systemError;
      return false;
    }
    size = std::uint32_t(read.bytes.size());
    read.bytes.resize(read.bytes.size() + kImageZeroTail, 0);
    buffer = std::move(read.bytes);
  } catch (const std::bad_alloc&) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  return true;
}

}  // namespace

UpdateResult UpdateThroughStorage(int index, StepFailure* failure) {
  const DEVICEINFO device = g_arrDevices.GetAt(index);
  const auto failed = [failure](const wchar_t* step, std::uint32_t error) {
    if (failure) *failure = {step, error};
    return kUpdateStorageFailed;
  };
  // A sleeping PC in the middle of the image transfer can leave the scanner unusable.
  KeepAwakeWhileWriting keepAwake;

  DeviceVolume volume;
  if (const std::uint32_t openError = volume.Open(device.strDrive, GENERIC_READ | GENERIC_WRITE))
    return failed(L"open the volume", openError);

  StepFailure notFound;
  const std::wstring imagePath = FindFirmwareImage(device.strModel, &notFound);
  if (imagePath.empty()) return failed(notFound.strStep.c_str(), notFound.systemError);
  std::vector<std::uint8_t> image;
  std::uint32_t size = 0;
  std::uint32_t readError = 0;
  if (!ReadImage(imagePath, image, size, readError)) return failed(L"read the firmware image", readError);

  VolumeScsiTransport transport(volume);
  return TransferImage(transport, ActiveClock(), image.data(), size, failure);
}

}  // namespace fw
