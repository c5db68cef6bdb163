#include "ui/contrast_ratio.h"

#include <algorithm>
#include <cmath>

namespace fw {

namespace {
double Linear(std::uint32_t channel) {
  const double c = double(channel & 0xFF) / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
}  // namespace

double RelativeLuminance(std::uint32_t colour) {
  const double red = Linear(colour), green = Linear(colour >> 8), blue = Linear(colour >> 16);
  return 0.2126 * red + 0.7152 * green + 0.0722 * blue;
}

double ContrastRatio(std::uint32_t first, std::uint32_t second) {
  const double a = RelativeLuminance(first), b = RelativeLuminance(second);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace fw
