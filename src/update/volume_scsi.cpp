#include "update/volume_scsi.h"

#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include <cstddef>
#include <cstring>

namespace fw {
namespace {

// The pure block builder lays the structure out as this process's own headers do; hold it to them.
constexpr const PassThroughLayout& kLayout = NativePassThroughLayout();
static_assert(sizeof(void*) == kLayout.addressSize);
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT) == kLayout.structSize);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataIn) == block_offset::kDataIn);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataTransferLength) == block_offset::kDataTransferLength);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, TimeOutValue) == block_offset::kTimeOutValue);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataBuffer) == kLayout.dataBuffer);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoOffset) == kLayout.senseInfoOffsetField);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, Cdb) == kLayout.cdb);
static_assert(IOCTL_SCSI_PASS_THROUGH_DIRECT == kIoctlScsiPassThroughDirect);

// The block as the system's own "with buffer" arrangement has it: the structure, a filler, the
// sense area, aligned for the structure.
struct PassThroughWithSense {
  SCSI_PASS_THROUGH_DIRECT sptd;
  ULONG filler;
  UCHAR sense[kSenseLength];
};
static_assert(offsetof(PassThroughWithSense, sense) == kLayout.senseOffset);
static_assert(sizeof(PassThroughWithSense) == kLayout.blockSize);

std::uint64_t AddressOf(const void* buffer) { return reinterpret_cast<std::uintptr_t>(buffer); }

std::uint32_t Send(DeviceVolume& volume, const PassThroughBlock& block) {
  PassThroughWithSense buffer;
  std::memcpy(&buffer, block.data(), sizeof buffer);
  DWORD returned = 0;
  return volume.ScsiPassThroughDirect(&buffer, sizeof buffer, &returned);
}

}  // namespace

std::uint32_t ScsiQuery(DeviceVolume& volume, QueryReply& reply, std::uint8_t queryCode) {
  return Send(volume, MakeQueryBlock(kLayout, queryCode, AddressOf(reply.data())));
}

std::uint32_t ScsiCommand(DeviceVolume& volume, const std::uint8_t* payload, std::uint8_t commandCode,
                          std::uint32_t length) {
  return Send(volume, MakeCommandBlock(kLayout, commandCode, AddressOf(payload), length));
}

}  // namespace fw
