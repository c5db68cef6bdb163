// The contrast between two colours as the accessibility guidelines measure it: relative
// luminance from the sRGB channels, ratio (lighter + 0.05) / (darker + 0.05), from 1 to 21.
// Pure code; colours are 0x00BBGGRR values.
#pragma once
#include <cstdint>

namespace fw {

double RelativeLuminance(std::uint32_t colour);
double ContrastRatio(std::uint32_t first, std::uint32_t second);

// The least ratios: text against its ground, and a graphic part (a bar) against what surrounds it.
constexpr double kTextContrast = 4.5;
constexpr double kGraphicContrast = 3.0;

}  // namespace fw
