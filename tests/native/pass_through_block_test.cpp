// The vendor command blocks and the pass-through block, byte for byte: the 80-byte block the
// shipped 32-bit program sends, and the 96-byte block of a 64-bit process.
#include "update/pass_through_block.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

template <typename Container>
Bytes ToBytes(const Container& a) {
  return Bytes(a.begin(), a.end());
}

TEST(CommandDescriptorBlock, QueriesAskForSixteenReplyBytes) {
  for (std::uint8_t q : {3, 4, 5, 6}) {
    const Bytes expected = {0xC5, 0x07, 0, 0, 0, 0, 0, 0x00, 0x00, 0x10, 0xFF, q, 0, 0, 0, 0};
    EXPECT_EQ(ToBytes(fw::MakeQueryCdb(q)), expected) << "query " << int(q);
  }
}

TEST(CommandDescriptorBlock, CommandsCarryCodeAndBigEndian24BitLength) {
  struct Case {
    std::uint8_t code;
    std::uint32_t length;
    std::uint8_t b7, b8, b9;
  };
  const Case cases[] = {
      {4, 4, 0x00, 0x00, 0x04},                                   // set address
      {5, 0x10000, 0x01, 0x00, 0x00},                             // a full chunk
      {5, 0x8000, 0x00, 0x80, 0x00},                              // the sample image's last chunk
      {5, 0x1000, 0x00, 0x10, 0x00},   {6, 4, 0x00, 0x00, 0x04},  // finish
      {5, 0x123456, 0x12, 0x34, 0x56},                            // the three bytes in their order
  };
  for (const Case& c : cases) {
    const Bytes expected = {0xC5, 0x07, 0, 0, 0, 0, 0, c.b7, c.b8, c.b9, 0x02, 0x03, c.code, 0, 0, 0};
    EXPECT_EQ(ToBytes(fw::MakeCommandCdb(c.code, c.length)), expected)
        << "command " << int(c.code) << " length " << c.length;
  }
}

TEST(PassThroughBlock, QueryBlockAsLaidOut) {
  // Length 44, TargetId 1, CdbLength 16, SenseInfoLength 32, DataIn 1, DataTransferLength 16,
  // TimeOutValue 30, DataBuffer, SenseInfoOffset 48, the query block; filler and sense area zero.
  Bytes expected(80, 0);
  const Bytes head = {44,   0,    0,    0,    1, 0, 16, 32,   1,    0,    0,    0,  // Length .. DataIn, padding
                      16,   0,    0,    0,                                          // DataTransferLength
                      30,   0,    0,    0,                                          // TimeOutValue
                      0x78, 0x56, 0x34, 0x12,                                       // DataBuffer
                      48,   0,    0,    0,                                          // SenseInfoOffset
                      0xC5, 0x07, 0,    0,    0, 0, 0,  0x00, 0x00, 0x10, 0xFF, 0x03, 0, 0, 0, 0};
  std::copy(head.begin(), head.end(), expected.begin());
  EXPECT_EQ(head.size(), 44u);
  EXPECT_EQ(ToBytes(fw::MakeQueryBlock(fw::kPassThroughLayout32, 3, 0x12345678)), expected);
}

TEST(PassThroughBlock, CommandBlockAsLaidOut) {
  Bytes expected(80, 0);
  const Bytes head = {44,   0,    0,    0,    1,    0,    16,   32,   0, 0, 0, 0,  // DataIn 0: data out
                      0x00, 0x00, 0x01, 0,                                         // DataTransferLength 65536
                      30,   0,    0,    0,    0x00, 0x10, 0x40, 0x00,              // DataBuffer
                      48,   0,    0,    0,    0xC5, 0x07, 0,    0,    0, 0, 0, 0x01,
                      0x00, 0x00, 0x02, 0x03, 0x05, 0,    0,    0};
  std::copy(head.begin(), head.end(), expected.begin());
  EXPECT_EQ(ToBytes(fw::MakeCommandBlock(fw::kPassThroughLayout32, 5, 0x00401000, 0x10000)), expected);

  const auto address = fw::MakeCommandBlock(fw::kPassThroughLayout32, 4, 0, 4);
  EXPECT_EQ(address[12], 4);
  EXPECT_EQ(address[28 + 9], 4);
  EXPECT_EQ(address[28 + 12], 4);
}

TEST(PassThroughBlock, SixtyFourBitLayoutMovesEverythingAfterTheAddress) {
  // Length 56, the same fields up to TimeOutValue, the 8-byte DataBuffer at 24, SenseInfoOffset
  // 60 at 32, the command block at 36; 96 bytes with the sense area at 60.
  Bytes expected(96, 0);
  const Bytes head = {56,   0,    0,    0,    1,    0,    16,   32,
                      0,    0,    0,    0,    0x00, 0x10, 0,    0,     // DataTransferLength 4096
                      30,   0,    0,    0,    0,    0,    0,    0,     // TimeOutValue, alignment
                      0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,  // DataBuffer
                      60,   0,    0,    0,                             // SenseInfoOffset
                      0xC5, 0x07, 0,    0,    0,    0,    0,    0x00,
                      0x10, 0x00, 0x02, 0x03, 0x05, 0,    0,    0};
  std::copy(head.begin(), head.end(), expected.begin());
  EXPECT_EQ(head.size(), 52u);
  EXPECT_EQ(ToBytes(fw::MakeCommandBlock(fw::kPassThroughLayout64, 5, 0x1122334455667788ull, 0x1000)), expected);
  EXPECT_EQ(fw::MakeQueryBlock(fw::kPassThroughLayout64, 4, 0).size(), 96u);
}

}  // namespace
