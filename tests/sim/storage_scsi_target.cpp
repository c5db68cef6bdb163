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
  // The block of this process's own structure: 80 bytes with the address at 20 in a 32-bit
  // process, 96 bytes with it at 24 in a 64-bit one.
  constexpr DWORD kBlockSize = sizeof(void*) == 8 ? 96 : 80;
  constexpr std::size_t kDataBufferAt = sizeof(void*) == 8 ? 24 : 20;
  if (!block || blockSize != kBlockSize) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  auto* bytes = static_cast<std::uint8_t*>(block);
  std::uint8_t* data = nullptr;
  std::memcpy(&data, bytes + kDataBufferAt, sizeof data);
  const bool dataIn = bytes[8] != 0;
  const std::uint32_t error = m_scanner.Execute(bytes, blockSize, dataIn ? nullptr : data, dataIn ? data : nullptr);
  if (error != 0) {
    ::SetLastError(error);
    return false;
  }
  bytes[2] = 0;                              // ScsiStatus: good
  *returned = sizeof(void*) == 8 ? 56 : 44;  // the structure's own length
  return true;
}

}  // namespace fw_sim
