// The geometry and colours of the drawn progress bar: the position's pixel offset, the wrap of
// the wait animation, and the 90 segments of its streak that fade from the bar colour to white.
// Pure code; colours are 0x00BBGGRR values.
#pragma once
#include <cstdint>
#include <vector>

namespace fw {

constexpr int kHpsBar = 1;          // plain bar filled up to the position
constexpr int kHpsWait = 16;        // wait animation: a streak sweeping to the right
constexpr int kWaitOvershoot = 90;  // the streak's tail leaves the bar 90 steps after the head
constexpr int kWaitSegments = 90;
constexpr std::uint32_t kWhite = 0xFFFFFF;

struct BarSegment {
  int left = 0;   // first pixel column
  int right = 0;  // one past the last
  std::uint32_t colour = 0;
  bool operator==(const BarSegment& other) const {
    return left == other.left && right == other.right && colour == other.colour;
  }
};

// The stored position for a requested one: in the wait style a position past max + 90 starts
// the sweep again at 0.
int WrapPosition(int style, int position, int max);

// trunc((position - min) / (max - min) * width). An empty range gives 0 (nothing to show).
int PixelOffset(int position, int min, int max, int width);

// The bar colour with 4 * k added to each channel, each capped at 255.
std::uint32_t SegmentColour(std::uint32_t barColour, int k);

// The wait style's segments, head (k = 0) first, clipped to 0..width; segments that fall wholly
// outside the bar are left out. Later segments lie to the left of earlier ones.
std::vector<BarSegment> WaitSegments(int position, int min, int max, int width, std::uint32_t barColour);

// The plain style: filled from 0 to this column (clipped to 0..width).
int PlainBarEnd(int position, int min, int max, int width);
// trunc(100 * (position - min) / (max - min)); 0 for an empty range.
int PlainBarPercent(int position, int min, int max);

}  // namespace fw
