// A strict reader for the PNGs the harness writes, so tests can look at the pixels:
// 8-bit truecolour (RGB or RGBA), not interlaced, any row filter, CRCs checked.
#pragma once

#include "image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fw_e2e_test {

struct PngHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bitDepth = 0;
  uint8_t colourType = 0;
};

// Nothing unless the signature, the chunk CRCs and IHDR are well formed.
std::optional<PngHeader> ReadPngHeader(const std::vector<uint8_t>& png);
// Decodes the pixels (alpha dropped); nothing on any defect.
std::optional<fw_e2e::Image> DecodePng(const std::vector<uint8_t>& png);

}  // namespace fw_e2e_test
