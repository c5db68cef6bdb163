#include "storage_scsi_target.h"

#include <cstring>
#include <cwctype>

namespace fw_sim {

StorageScsiTarget::StorageScsiTarget(wchar_t letter, StorageScanner& scanner)
    : m_letter(wchar_t(std::towupper(letter))), m_scanner(scanner) {
  SimulatedDrives::Instance().SetScsiTarget(this);
}

StorageScsiTarget::~StorageScsiTarget() { SimulatedDrives::Instance().SetScsiTarget(nullptr); }

bool StorageScsiTarget::PassThroughDirect(wchar_t letter, void* block, DWORD blockSize, DWORD* returned) {
  *returned = 0;
  if (wchar_t(std::towupper(letter)) != m_letter) {
    ::SetLastError(ERROR_INVALID_FUNCTION);  // no scanner behind that volume
    return false;
  }
  if (!block || blockSize != 80) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  auto* bytes = static_cast<std::uint8_t*>(block);
  std::uint32_t address = 0;
  std::memcpy(&address, bytes + 20, sizeof address);  // DataBuffer of the 32-bit structure
  auto* data = reinterpret_cast<std::uint8_t*>(std::uintptr_t(address));
  const bool dataIn = bytes[8] != 0;
  const std::uint32_t error = m_scanner.Execute(bytes, dataIn ? nullptr : data, dataIn ? data : nullptr);
  if (error != 0) {
    ::SetLastError(error);
    return false;
  }
  bytes[2] = 0;  // ScsiStatus: good
  *returned = 44;
  return true;
}

}  // namespace fw_sim
