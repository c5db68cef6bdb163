// The bytes of one vendor SCSI exchange with the scanner: the 16-byte command descriptor blocks
// and the pass-through block (SCSI_PASS_THROUGH_DIRECT, a 4-byte filler and a 32-byte sense area)
// that IOCTL_SCSI_PASS_THROUGH_DIRECT takes as its input and output buffer. Pure: the data
// buffer travels as its address value, laid out as the process's own structure has it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fw {

using Cdb = std::array<std::uint8_t, 16>;
using PassThroughBlock = std::vector<std::uint8_t>;  // the layout's block size
using QueryReply = std::array<std::uint8_t, 16>;

// Query codes: 3 busy (status 0 = ready), 4 command status (1 = done), 5 before a chunk, 6 after it.
enum : std::uint8_t { kQueryBusy = 3, kQueryCommandStatus = 4, kQueryBeforeChunk = 5, kQueryAfterChunk = 6 };
// Command codes: 4 set address (4-byte big-endian address), 5 write data, 6 finish (4 zero bytes).
enum : std::uint8_t { kCommandSetAddress = 4, kCommandWriteData = 5, kCommandFinish = 6 };

constexpr std::uint32_t kIoctlScsiPassThroughDirect = 0x4D014;
constexpr std::uint8_t kSenseLength = 32;
constexpr std::uint32_t kPassThroughTimeoutSeconds = 30;
constexpr std::size_t kQueryStatusByte = 8;  // the only reply byte looked at

// Field offsets that both layouts share.
namespace block_offset {
constexpr std::size_t kLength = 0, kScsiStatus = 2, kPathId = 3, kTargetId = 4, kLun = 5, kCdbLength = 6,
                      kSenseInfoLength = 7, kDataIn = 8, kDataTransferLength = 12, kTimeOutValue = 16;
}  // namespace block_offset

// Where the pointer-sized buffer address moves the rest of the structure. The 32-bit layout is the
// one the shipped program sends: a 44-byte SCSI_PASS_THROUGH_DIRECT, a 4-byte filler, the sense
// area at 48, 80 bytes in all. A 64-bit process sends the 64-bit structure: 56 bytes with the
// address at 24, the filler, the sense area at 60, 96 bytes in all (8-byte aligned).
struct PassThroughLayout {
  std::size_t structSize;
  std::size_t dataBuffer;
  std::size_t addressSize;
  std::size_t senseInfoOffsetField;
  std::size_t cdb;
  std::uint32_t senseOffset;
  std::size_t blockSize;
};
inline constexpr PassThroughLayout kPassThroughLayout32{44, 20, 4, 24, 28, 48, 80};
inline constexpr PassThroughLayout kPassThroughLayout64{56, 24, 8, 32, 36, 60, 96};
// The layout of the process this code is built for.
constexpr const PassThroughLayout& NativePassThroughLayout() {
  return sizeof(void*) == 8 ? kPassThroughLayout64 : kPassThroughLayout32;
}

Cdb MakeQueryCdb(std::uint8_t queryCode);
// `payloadLength` goes into the block as a 24-bit big-endian number; larger values are cut.
Cdb MakeCommandCdb(std::uint8_t commandCode, std::uint32_t payloadLength);

// A query reads 16 reply bytes into the buffer at `replyAddress`.
PassThroughBlock MakeQueryBlock(const PassThroughLayout& layout, std::uint8_t queryCode, std::uint64_t replyAddress);
// A command writes `payloadLength` bytes from the buffer at `payloadAddress`.
PassThroughBlock MakeCommandBlock(const PassThroughLayout& layout, std::uint8_t commandCode,
                                  std::uint64_t payloadAddress, std::uint32_t payloadLength);

}  // namespace fw
