#include "pe/image_size.h"

#include "base/little_endian.h"

namespace fw {

std::optional<std::uint32_t> ComputeImageSize(const std::uint8_t* data, std::size_t size) {
  std::uint32_t peOffset = 0;
  std::uint16_t sectionCount = 0;
  if (!ReadLe32(data, size, kPeOffsetField, peOffset)) return std::nullopt;
  if (!ReadLe16(data, size, std::uint64_t(peOffset) + kSectionCountOffset, sectionCount)) return std::nullopt;

  std::uint64_t tableStart = std::uint64_t(peOffset) + kSectionTableOffset;
  std::uint16_t magic = 0;
  if (ReadLe16(data, size, std::uint64_t(peOffset) + kOptionalHeaderOffset, magic) && magic == kPe32PlusMagic) {
    std::uint16_t optionalHeaderSize = 0;
    if (!ReadLe16(data, size, std::uint64_t(peOffset) + kOptionalHeaderSizeOffset, optionalHeaderSize))
      return std::nullopt;
    tableStart = std::uint64_t(peOffset) + kOptionalHeaderOffset + optionalHeaderSize;
  }
  std::uint32_t total = std::uint32_t(tableStart + kSectionEntrySize * sectionCount);
  if (total % kHeaderRounding != 0) total = (total / kHeaderRounding + 1) * kHeaderRounding;

  for (std::uint32_t i = 0; i < sectionCount; ++i) {
    std::uint32_t rawSize = 0;
    if (!ReadLe32(data, size, tableStart + kSectionEntrySize * i + kRawSizeInEntry, rawSize)) return std::nullopt;
    total += rawSize;
  }
  return total;
}

}  // namespace fw
