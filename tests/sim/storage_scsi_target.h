// The storage side behind the simulated device port: installed as the port's SCSI target for
// its life, it hands each pass-through block of one drive letter to a StorageScanner, reading
// and writing the data buffer the block points to, as the storage stack would.
#pragma once
#include <windows.h>

#include "drive_sim.h"
#include "storage_scanner.h"

namespace fw_sim {

class StorageScsiTarget final : public ScsiTarget {
 public:
  StorageScsiTarget(wchar_t letter, StorageScanner& scanner);
  ~StorageScsiTarget() override;
  StorageScsiTarget(const StorageScsiTarget&) = delete;
  StorageScsiTarget& operator=(const StorageScsiTarget&) = delete;

  bool PassThroughDirect(wchar_t letter, void* block, DWORD blockSize, DWORD* returned) override;

 private:
  wchar_t m_letter;
  StorageScanner& m_scanner;
};

}  // namespace fw_sim
