#include "update/pass_through_block.h"

namespace fw {
namespace {

constexpr std::uint8_t kVendorOpcode = 0xC5;
constexpr std::uint8_t kVendorSubcode = 0x07;
constexpr std::uint8_t kQueryReplyLength = 16;
constexpr std::uint8_t kDataOut = 0;  // SCSI_IOCTL_DATA_OUT
constexpr std::uint8_t kDataIn = 1;   // SCSI_IOCTL_DATA_IN

void PutBigEndian24(Cdb& cdb, std::size_t at, std::uint32_t value) {
  cdb[at] = std::uint8_t(value >> 16);
  cdb[at + 1] = std::uint8_t(value >> 8);
  cdb[at + 2] = std::uint8_t(value);
}

void PutLittleEndian(PassThroughBlock& block, std::size_t at, std::uint64_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) block[at + i] = std::uint8_t(value >> (8 * i));
}

PassThroughBlock MakeBlock(const PassThroughLayout& layout, std::uint8_t dataIn, std::uint32_t transferLength,
                           std::uint64_t bufferAddress, const Cdb& cdb) {
  namespace at = block_offset;
  PassThroughBlock block(layout.blockSize, 0);
  block[at::kLength] = std::uint8_t(layout.structSize);
  block[at::kTargetId] = 1;
  block[at::kCdbLength] = std::uint8_t(cdb.size());
  block[at::kSenseInfoLength] = kSenseLength;
  block[at::kDataIn] = dataIn;
  PutLittleEndian(block, at::kDataTransferLength, transferLength, 4);
  PutLittleEndian(block, at::kTimeOutValue, kPassThroughTimeoutSeconds, 4);
  PutLittleEndian(block, layout.dataBuffer, bufferAddress, layout.addressSize);
  PutLittleEndian(block, layout.senseInfoOffsetField, layout.senseOffset, 4);
  for (std::size_t i = 0; i < cdb.size(); ++i) block[layout.cdb + i] = cdb[i];
  return block;
}

}  // namespace

Cdb MakeQueryCdb(std::uint8_t queryCode) {
  Cdb cdb{};
  cdb[0] = kVendorOpcode;
  cdb[1] = kVendorSubcode;
  PutBigEndian24(cdb, 7, kQueryReplyLength);
  cdb[10] = 0xFF;
  cdb[11] = queryCode;
  return cdb;
}

Cdb MakeCommandCdb(std::uint8_t commandCode, std::uint32_t payloadLength) {
  Cdb cdb{};
  cdb[0] = kVendorOpcode;
  cdb[1] = kVendorSubcode;
  PutBigEndian24(cdb, 7, payloadLength);
  cdb[10] = 0x02;
  cdb[11] = 0x03;
  cdb[12] = commandCode;
  return cdb;
}

PassThroughBlock MakeQueryBlock(const PassThroughLayout& layout, std::uint8_t queryCode, std::uint64_t replyAddress) {
  return MakeBlock(layout, kDataIn, kQueryReplyLength, replyAddress, MakeQueryCdb(queryCode));
}

PassThroughBlock MakeCommandBlock(const PassThroughLayout& layout, std::uint8_t commandCode,
                                  std::uint64_t payloadAddress, std::uint32_t payloadLength) {
  return MakeBlock(layout, kDataOut, payloadLength, payloadAddress, MakeCommandCdb(commandCode, payloadLength));
}

}  // namespace fw
