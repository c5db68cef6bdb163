#include "package/image_size.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// A header block as a linker lays it out: e_lfanew, section count, the section table.
std::vector<std::uint8_t> MakeHeaders(std::uint32_t peOffset, const std::vector<std::uint32_t>& rawSizes) {
  std::vector<std::uint8_t> b(peOffset + 248 + 40 * rawSizes.size(), 0);
  b[0] = 'M'; b[1] = 'Z';
  PutU32(b, 0x3C, peOffset);
  b[peOffset + 6] = std::uint8_t(rawSizes.size());
  b[peOffset + 7] = std::uint8_t(rawSizes.size() >> 8);
  for (std::size_t i = 0; i < rawSizes.size(); ++i) PutU32(b, peOffset + 248 + 40 * i + 16, rawSizes[i]);
  return b;
}

TEST(ImageSize, HeadersRoundUpTo512ThenAddRawSizes) {
  struct Case { std::uint32_t peOffset; std::vector<std::uint32_t> raw; std::uint32_t expected; };
  const Case cases[] = {
      // 240 + 248 + 5*40 = 688 -> 1024; with the shipped updater's sections the image ends at 1,817,600.
      {240, {1'500'672, 4'608, 307'200, 3'584, 512}, 1024 + 1'816'576},
      // 240 + 248 + 40*... exactly 1024 stays 1024 (e_lfanew 456, 8 sections: 456+248+320 = 1024).
      {456, {0, 0, 0, 0, 0, 0, 0, 0}, 1024},
      {128, {}, 512},                  // no section: headers alone
      {128, {0x200, 0x400}, 512 + 0x600},
  };
  for (const Case& c : cases) {
    const auto bytes = MakeHeaders(c.peOffset, c.raw);
    EXPECT_EQ(fw::ComputeImageSize(bytes.data(), bytes.size()), c.expected) << "e_lfanew " << c.peOffset;
  }
}

TEST(ImageSize, SumWrapsIn32Bits) {
  const auto bytes = MakeHeaders(128, {0xFFFFFF00u, 0x300});
  EXPECT_EQ(fw::ComputeImageSize(bytes.data(), bytes.size()), std::uint32_t(512 + 0x200));
}

TEST(ImageSize, FieldsOutsideTheBytesGiveNoSize) {
  const auto good = MakeHeaders(128, {0x200, 0x200, 0x200});
  // Every cut that loses a field the rule reads.
  const std::size_t cuts[] = {0, 2, 0x3C, 0x3F, 128 + 6, 128 + 7, 128 + 248 + 16, 128 + 248 + 80 + 19};
  for (std::size_t cut : cuts)
    EXPECT_FALSE(fw::ComputeImageSize(good.data(), cut).has_value()) << "cut at " << cut;
  EXPECT_TRUE(fw::ComputeImageSize(good.data(), 128 + 248 + 80 + 20).has_value());

  auto farOffset = good;
  PutU32(farOffset, 0x3C, 0xFFFFFFF0u);  // e_lfanew pointing far past the end must not wrap
  EXPECT_FALSE(fw::ComputeImageSize(farOffset.data(), farOffset.size()).has_value());

  auto manySections = good;
  manySections[128 + 6] = 0xFF;
  manySections[128 + 7] = 0xFF;
  EXPECT_FALSE(fw::ComputeImageSize(manySections.data(), manySections.size()).has_value());
}

}  // namespace
