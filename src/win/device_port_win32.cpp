// The real device port: the Win32 calls themselves. Linked by FW.exe only.
#include "win/device_port.h"

#include <winioctl.h>
#include <ntddscsi.h>

#include "win/handles.h"
#include "win/text_conversion.h"

namespace fw {

DWORD PortGetLogicalDrives() { return ::GetLogicalDrives(); }

UINT PortGetDriveType(const std::wstring& drive) { return ::GetDriveTypeW(drive.c_str()); }

struct DeviceVolume::Impl {
  FileHandle handle;
};

DeviceVolume::DeviceVolume() = default;
DeviceVolume::~DeviceVolume() = default;
DeviceVolume::DeviceVolume(DeviceVolume&&) noexcept = default;
DeviceVolume& DeviceVolume::operator=(DeviceVolume&&) noexcept = default;

std::uint32_t DeviceVolume::Open(const std::wstring& drive, DWORD access) {
  Close();
  const std::wstring path = L"\\\\?\\" + drive;
  // The device path goes through the thread's ANSI code page, as CreateFileA takes it.
  const std::string narrow = WideToThreadAnsi(path);
  if (narrow.empty()) return ERROR_NO_UNICODE_TRANSLATION;
  FileHandle handle(
      ::CreateFileA(narrow.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!handle) return ::GetLastError();
  m_impl = std::make_unique<Impl>();
  m_impl->handle = std::move(handle);
  return 0;
}

bool DeviceVolume::IsOpen() const { return m_impl && m_impl->handle.IsValid(); }

void DeviceVolume::Close() { m_impl.reset(); }

bool DeviceVolume::QueryStorageProperty(void* answer, DWORD answerSize, DWORD* returned) {
  *returned = 0;
  if (!IsOpen()) return false;
  STORAGE_PROPERTY_QUERY query = {};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  return ::DeviceIoControl(m_impl->handle.Get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), answer,
                           answerSize, returned, nullptr) != FALSE;
}

std::uint32_t DeviceVolume::ScsiPassThroughDirect(void* block, DWORD blockSize, DWORD* returned) {
  *returned = 0;
  if (!IsOpen()) return ERROR_INVALID_HANDLE;
  // A driver may fail the request without setting an error: cleared first, what is read after a
  // failure is this call's own, never an earlier one's.
  ::SetLastError(ERROR_SUCCESS);
  if (::DeviceIoControl(m_impl->handle.Get(), IOCTL_SCSI_PASS_THROUGH_DIRECT, block, blockSize, block, blockSize,
                        returned, nullptr))
    return 0;
  const DWORD error = ::GetLastError();
  return error != 0 ? error : kFailedWithoutSystemError;
}

}  // namespace fw
