// The vendor SCSI requests on an open scanner volume: each one DeviceIoControl with
// IOCTL_SCSI_PASS_THROUGH_DIRECT on the 80-byte block, through the device port.
#pragma once
#include <cstdint>

#include "update/scsi_transport.h"
#include "win/device_port.h"

namespace fw {

// Query `queryCode` into the 16-byte `reply`; 0 or the system error code (kFailedWithoutSystemError
// for a request that failed naming none).
std::uint32_t ScsiQuery(DeviceVolume& volume, QueryReply& reply, std::uint8_t queryCode);
// Command `commandCode` with `length` bytes of `payload`; 0 or the system error code.
std::uint32_t ScsiCommand(DeviceVolume& volume, const std::uint8_t* payload, std::uint8_t commandCode,
                          std::uint32_t length);

// The transfer's transport over one open volume (not owned).
class VolumeScsiTransport final : public ScsiTransport {
 public:
  explicit VolumeScsiTransport(DeviceVolume& volume) : m_volume(volume) {}
  std::uint32_t Query(std::uint8_t queryCode, QueryReply& reply) override {
    return ScsiQuery(m_volume, reply, queryCode);
  }
  std::uint32_t Command(std::uint8_t commandCode, const std::uint8_t* payload, std::uint32_t length) override {
    return ScsiCommand(m_volume, payload, commandCode, length);
  }

 private:
  DeviceVolume& m_volume;
};

}  // namespace fw
