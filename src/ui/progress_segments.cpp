#include "ui/progress_segments.h"

#include <algorithm>

namespace fw {

namespace {
// (p - k) / R in double precision, as the sweep is defined; 0 when the range is empty, where the
// division would give no number.
double Fraction(int position, int min, int max, int k) {
  if (max == min) return 0.0;
  // In double from the start: max - min may not fit an int.
  return (double(position) - double(min) - double(k)) / (double(max) - double(min));
}

// trunc(width * f), held inside the int range before the conversion.
int Column(int width, double fraction) {
  const double x = double(width) * fraction;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483647.0) return -2147483647;
  return static_cast<int>(x);
}

int Clip(int x, int width) { return std::clamp(x, 0, std::max(width, 0)); }
}  // namespace

int WrapPosition(int style, int position, int max) {
  if (style == kHpsWait && position > max + kWaitOvershoot) return 0;
  return position;
}

int PixelOffset(int position, int min, int max, int width) { return Column(width, Fraction(position, min, max, 0)); }

std::uint32_t SegmentColour(std::uint32_t barColour, int k) {
  std::uint32_t colour = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int channel = std::min(255, int((barColour >> shift) & 0xFF) + 4 * k);
    colour |= std::uint32_t(channel) << shift;
  }
  return colour;
}

std::vector<BarSegment> WaitSegments(int position, int min, int max, int width, std::uint32_t barColour) {
  std::vector<BarSegment> segments;
  for (int k = 0; k < kWaitSegments; ++k) {
    const int left = Clip(Column(width, Fraction(position, min, max, k + 1)), width);
    const int right = Clip(Column(width, Fraction(position, min, max, k)), width);
    if (left >= right) continue;
    segments.push_back({left, right, SegmentColour(barColour, k)});
  }
  return segments;
}

int PlainBarEnd(int position, int min, int max, int width) {
  return Clip(Column(width, Fraction(position, min, max, 0)), width);
}

int PlainBarPercent(int position, int min, int max) { return Column(100, Fraction(position, min, max, 0)); }

}  // namespace fw
