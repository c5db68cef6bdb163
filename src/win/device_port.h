// The device port: the few OS calls through which a scanner is reached. FW.exe links the real
// Win32 port (device_port_win32.cpp, library fw_device_port); the tests and the simulator
// build (FW_sim.exe) link the simulated one (tests/sim). Nothing at run time chooses between
// them.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/step_failure.h"

namespace fw {

// GetLogicalDrives: bit 0 is A:.
DWORD PortGetLogicalDrives();
// GetDriveTypeW of a drive text ("E:" or "E:\").
UINT PortGetDriveType(const std::wstring& drive);

// An open volume ("\\?\E:"); closed when the object goes.
class DeviceVolume {
 public:
  DeviceVolume();
  ~DeviceVolume();
  DeviceVolume(DeviceVolume&&) noexcept;
  DeviceVolume& operator=(DeviceVolume&&) noexcept;
  DeviceVolume(const DeviceVolume&) = delete;
  DeviceVolume& operator=(const DeviceVolume&) = delete;

  // Opens the volume of `drive` ("E:") with CreateFileA on "\\?\E:", OPEN_EXISTING, sharing
  // read and write, no flags. `access` is GENERIC_READ for the identity query,
  // GENERIC_READ | GENERIC_WRITE for pass-through. 0, or the error of the call that failed (the
  // volume then stays closed).
  std::uint32_t Open(const std::wstring& drive, DWORD access);
  bool IsOpen() const;
  void Close();

  // DeviceIoControl(IOCTL_STORAGE_QUERY_PROPERTY) with the standard device-property query
  // (StorageDeviceProperty, PropertyStandardQuery) into `answer`. The DeviceIoControl result;
  // `*returned` gets the byte count written.
  bool QueryStorageProperty(void* answer, DWORD answerSize, DWORD* returned);
  // DeviceIoControl(IOCTL_SCSI_PASS_THROUGH_DIRECT) with `block` (a SCSI_PASS_THROUGH_DIRECT
  // followed by its sense buffer) as input and output. 0, or the system error taken at the call
  // that failed: ERROR_INVALID_HANDLE on a closed volume, kFailedWithoutSystemError
  // (base/step_failure.h) for a request that failed without naming one.
  std::uint32_t ScsiPassThroughDirect(void* block, DWORD blockSize, DWORD* returned);

  struct Impl;  // the port's own state (a handle on the real port)

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace fw
