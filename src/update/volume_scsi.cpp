#include "update/volume_scsi.h"

#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include <cstddef>
#include <cstring>

namespace fw {
namespace {

// The pure block builder lays the structure out as 32-bit Windows does; hold it to the header.
static_assert(sizeof(void*) == 4, "the pass-through block carries a 32-bit buffer address");
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT) == kPassThroughStructSize);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataIn) == block_offset::kDataIn);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataTransferLength) == block_offset::kDataTransferLength);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, TimeOutValue) == block_offset::kTimeOutValue);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataBuffer) == block_offset::kDataBuffer);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoOffset) == block_offset::kSenseInfoOffset);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, Cdb) == block_offset::kCdb);
static_assert(IOCTL_SCSI_PASS_THROUGH_DIRECT == kIoctlScsiPassThroughDirect);

struct alignas(8) PassThroughBuffer {
  std::uint8_t bytes[sizeof(PassThroughBlock)];
};

std::uint32_t AddressOf(const void* buffer) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(buffer)); }

std::uint32_t Send(DeviceVolume& volume, const PassThroughBlock& block) {
  PassThroughBuffer buffer;
  std::memcpy(buffer.bytes, block.data(), block.size());
  DWORD returned = 0;
  if (volume.ScsiPassThroughDirect(buffer.bytes, sizeof buffer.bytes, &returned)) return 0;
  const DWORD error = ::GetLastError();
  return error != 0 ? error : ERROR_GEN_FAILURE;  // a failed request never reads as success
}

}  // namespace

std::uint32_t ScsiQuery(DeviceVolume& volume, QueryReply& reply, std::uint8_t queryCode) {
  return Send(volume, MakeQueryBlock(queryCode, AddressOf(reply.data())));
}

std::uint32_t ScsiCommand(DeviceVolume& volume, const std::uint8_t* payload, std::uint8_t commandCode,
                          std::uint32_t length) {
  return Send(volume, MakeCommandBlock(commandCode, AddressOf(payload), length));
}

}  // namespace fw
