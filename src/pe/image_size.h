// The computed length of a PE program image, from its headers alone. Everything in a file
// behind that length is an appended package.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

namespace fw {

// Header offsets the rule reads (little-endian).
constexpr std::size_t kPeOffsetField = 0x3C;           // e_lfanew
constexpr std::size_t kSectionCountOffset = 6;         // from the PE signature
constexpr std::size_t kSectionTableOffset = 248;       // signature + file header + 224-byte optional header
constexpr std::size_t kOptionalHeaderSizeOffset = 20;  // SizeOfOptionalHeader, from the PE signature
constexpr std::size_t kOptionalHeaderOffset = 24;      // signature + file header
constexpr std::uint16_t kPe32PlusMagic = 0x20B;        // the optional header of a 64-bit image
constexpr std::size_t kSectionEntrySize = 40;
constexpr std::size_t kRawSizeInEntry = 16;  // SizeOfRawData
constexpr std::uint32_t kHeaderRounding = 512;

// Headers (e_lfanew + 248 + 40 per section) rounded up to 512, plus every section's raw size,
// in 32-bit arithmetic. For a PE32 file, and any file whose optional header is not the 64-bit
// kind, the section table is taken to start at e_lfanew + 248 whatever the optional header's
// size says, and no signature is tested: that is the rule shipped updaters are built with. A
// file whose optional-header magic is 0x20B (PE32+, a 64-bit image) has a larger optional
// header; its table starts at e_lfanew + 24 + its SizeOfOptionalHeader. Returns nothing when a
// field the rule needs lies outside the bytes: such a file has no readable image.
std::optional<std::uint32_t> ComputeImageSize(const std::uint8_t* data, std::size_t size);

}  // namespace fw
