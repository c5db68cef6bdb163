// The simulated device port: the drive mask, types, volumes and their answers come from
// fw_sim::SimulatedDrives. Linked by the tests and FW_sim.exe, never by FW.exe.
#include <cstring>

#include "drive_sim.h"
#include "storage_scenario.h"
#include "win/device_port.h"

namespace fw {

namespace {
std::string DriveName(wchar_t letter) { return std::string(1, static_cast<char>(letter)) + ":"; }

void PutDword(std::vector<std::uint8_t>& bytes, std::size_t at, DWORD value) {
  std::memcpy(bytes.data() + at, &value, sizeof(value));
}

// A storage device descriptor as a disk answers it: the fixed part, then the two texts.
std::vector<std::uint8_t> BuildDescriptor(const fw_sim::SimDrive& drive) {
  if (!drive.rawDescriptor.empty()) return drive.rawDescriptor;
  const std::size_t fixedPart = 40;  // sizeof(STORAGE_DEVICE_DESCRIPTOR)
  std::vector<std::uint8_t> bytes(fixedPart, 0);
  PutDword(bytes, 0, static_cast<DWORD>(fixedPart));  // Version
  bytes[10] = drive.type == DRIVE_REMOVABLE;          // RemovableMedia
  const DWORD vendorOffset = static_cast<DWORD>(bytes.size());
  bytes.insert(bytes.end(), drive.vendor.begin(), drive.vendor.end());
  bytes.push_back(0);
  const DWORD productOffset = static_cast<DWORD>(bytes.size());
  bytes.insert(bytes.end(), drive.product.begin(), drive.product.end());
  bytes.push_back(0);
  PutDword(bytes, 4, static_cast<DWORD>(bytes.size()));  // Size
  PutDword(bytes, 12, vendorOffset);
  PutDword(bytes, 16, productOffset);
  return bytes;
}
}  // namespace

DWORD PortGetLogicalDrives() { return fw_sim::SimulatedDrives::Instance().LogicalDrives(); }

UINT PortGetDriveType(const std::wstring& drive) {
  if (drive.empty()) return DRIVE_NO_ROOT_DIR;
  return fw_sim::SimulatedDrives::Instance().DriveType(drive[0]);
}

struct DeviceVolume::Impl {
  wchar_t letter = 0;
};

DeviceVolume::DeviceVolume() = default;
DeviceVolume::~DeviceVolume() = default;
DeviceVolume::DeviceVolume(DeviceVolume&&) noexcept = default;
DeviceVolume& DeviceVolume::operator=(DeviceVolume&&) noexcept = default;

std::uint32_t DeviceVolume::Open(const std::wstring& drive, DWORD /*access*/) {
  Close();
  auto& drives = fw_sim::SimulatedDrives::Instance();
  fw_sim::SimDrive found;
  if (drive.size() != 2 || drive[1] != L':' || !drives.Find(drive[0], &found)) return ERROR_FILE_NOT_FOUND;
  drives.Note("open " + DriveName(found.letter));
  if (found.openFails) return ERROR_ACCESS_DENIED;
  m_impl = std::make_unique<Impl>();
  m_impl->letter = found.letter;
  return 0;
}

bool DeviceVolume::IsOpen() const { return m_impl != nullptr; }

void DeviceVolume::Close() { m_impl.reset(); }

bool DeviceVolume::QueryStorageProperty(void* answer, DWORD answerSize, DWORD* returned) {
  *returned = 0;
  if (!IsOpen()) return false;
  auto& drives = fw_sim::SimulatedDrives::Instance();
  fw_sim::SimDrive drive;
  drives.Note("query " + DriveName(m_impl->letter));
  if (!drives.Find(m_impl->letter, &drive) || drive.queryFails) {
    ::SetLastError(ERROR_INVALID_FUNCTION);
    return false;
  }
  const std::vector<std::uint8_t> bytes = BuildDescriptor(drive);
  const DWORD size = static_cast<DWORD>(bytes.size() < answerSize ? bytes.size() : answerSize);
  std::memcpy(answer, bytes.data(), size);
  *returned = size;
  return true;
}

std::uint32_t DeviceVolume::ScsiPassThroughDirect(void* block, DWORD blockSize, DWORD* returned) {
  *returned = 0;
  if (!IsOpen()) return ERROR_INVALID_HANDLE;
  fw_sim::ScsiTarget* target = fw_sim::SimulatedDrives::Instance().Target();
  if (!target) target = fw_sim::ScenarioStorageTarget();  // FW_sim.exe: the storage scenario file
  if (!target) return ERROR_NOT_SUPPORTED;
  // The target answers as DeviceIoControl does, through the last error: taken as the real port
  // takes it.
  ::SetLastError(ERROR_SUCCESS);
  if (target->PassThroughDirect(m_impl->letter, block, blockSize, returned)) return 0;
  const DWORD error = ::GetLastError();
  return error != 0 ? error : fw::kFailedWithoutSystemError;
}

}  // namespace fw
