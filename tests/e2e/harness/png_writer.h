// PNG encoding with zlib alone: one IDAT chunk, truecolour, no filtering.
#pragma once

#include "image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fw_e2e {

// The PNG file bytes of `image`; empty if the image is empty or compression failed.
std::vector<uint8_t> EncodePng(const Image& image);

// Writes the PNG to `path` (replacing it). False on any failure.
bool WritePngFile(const Image& image, const std::wstring& path);

}  // namespace fw_e2e
