// The bytes of one vendor SCSI exchange with the scanner: the 16-byte command descriptor blocks
// and the 80-byte pass-through block (a 32-bit SCSI_PASS_THROUGH_DIRECT of 44 bytes, a 4-byte
// filler and a 32-byte sense area) that IOCTL_SCSI_PASS_THROUGH_DIRECT takes as its input and
// output buffer. Pure: the data buffer travels as its 32-bit address value.
#pragma once
#include <array>
#include <cstdint>

namespace fw {

using Cdb = std::array<std::uint8_t, 16>;
using PassThroughBlock = std::array<std::uint8_t, 80>;
using QueryReply = std::array<std::uint8_t, 16>;

// Query codes: 3 busy (status 0 = ready), 4 command status (1 = done), 5 before a chunk, 6 after it.
enum : std::uint8_t { kQueryBusy = 3, kQueryCommandStatus = 4, kQueryBeforeChunk = 5, kQueryAfterChunk = 6 };
// Command codes: 4 set address (4-byte big-endian address), 5 write data, 6 finish (4 zero bytes).
enum : std::uint8_t { kCommandSetAddress = 4, kCommandWriteData = 5, kCommandFinish = 6 };

constexpr std::uint32_t kIoctlScsiPassThroughDirect = 0x4D014;
constexpr std::uint32_t kPassThroughStructSize = 44;  // SCSI_PASS_THROUGH_DIRECT on 32-bit Windows
constexpr std::uint32_t kSenseOffset = 48;            // after the 4-byte filler
constexpr std::uint8_t kSenseLength = 32;
constexpr std::uint32_t kPassThroughTimeoutSeconds = 30;
constexpr std::size_t kQueryStatusByte = 8;           // the only reply byte looked at

// Field offsets inside the block, as the 32-bit structure lays them out.
namespace block_offset {
constexpr std::size_t kLength = 0, kScsiStatus = 2, kPathId = 3, kTargetId = 4, kLun = 5, kCdbLength = 6,
                      kSenseInfoLength = 7, kDataIn = 8, kDataTransferLength = 12, kTimeOutValue = 16,
                      kDataBuffer = 20, kSenseInfoOffset = 24, kCdb = 28;
}  // namespace block_offset

Cdb MakeQueryCdb(std::uint8_t queryCode);
// `payloadLength` goes into the block as a 24-bit big-endian number; larger values are cut.
Cdb MakeCommandCdb(std::uint8_t commandCode, std::uint32_t payloadLength);

// A query reads 16 reply bytes into the buffer at `replyAddress`.
PassThroughBlock MakeQueryBlock(std::uint8_t queryCode, std::uint32_t replyAddress);
// A command writes `payloadLength` bytes from the buffer at `payloadAddress`.
PassThroughBlock MakeCommandBlock(std::uint8_t commandCode, std::uint32_t payloadAddress, std::uint32_t payloadLength);

}  // namespace fw
