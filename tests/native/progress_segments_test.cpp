#include "ui/progress_segments.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

constexpr std::uint32_t kWaitBlue = 0x8B280B;  // RGB(11, 40, 139)
constexpr std::uint32_t Rgb(int r, int g, int b) {
  return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16;
}

// The colour a 300-pixel bar shows in column x (white where no segment lies).
std::uint32_t ColourAt(const std::vector<BarSegment>& segments, int x) {
  for (const BarSegment& segment : segments)
    if (x >= segment.left && x < segment.right) return segment.colour;
  return kWhite;
}

TEST(ProgressSegments, HalfWayTheHeadAndItsFirstTailSegmentLieWhereTheyShould) {
  const auto segments = WaitSegments(50, 0, 100, 300, kWaitBlue);
  ASSERT_GE(segments.size(), 2u);
  EXPECT_EQ(segments[0], (BarSegment{147, 150, Rgb(11, 40, 139)}));
  EXPECT_EQ(segments[1], (BarSegment{144, 147, Rgb(15, 44, 143)}));
  for (int x = 150; x < 300; ++x) ASSERT_EQ(ColourAt(segments, x), kWhite) << x;
  // Segments never overlap and each later one lies left of the one before.
  for (size_t i = 1; i < segments.size(); ++i) EXPECT_EQ(segments[i].right, segments[i - 1].left);
}

TEST(ProgressSegments, NothingButWhiteAtTheStartAndTheEndOfASweep) {
  for (int position : {0, 190}) {
    const auto segments = WaitSegments(position, 0, 100, 300, kWaitBlue);
    for (int x = 0; x < 300; ++x) ASSERT_EQ(ColourAt(segments, x), kWhite) << position << " " << x;
  }
}

TEST(ProgressSegments, TheTailFadesToWhiteFromSegment61On) {
  struct Case {
    int k;
    std::uint32_t colour;
  };
  for (const Case c : {Case{0, Rgb(11, 40, 139)}, Case{1, Rgb(15, 44, 143)}, Case{29, Rgb(127, 156, 255)},
                       Case{54, Rgb(227, 255, 255)}, Case{60, Rgb(251, 255, 255)}, Case{61, kWhite}, Case{89, kWhite}})
    EXPECT_EQ(SegmentColour(kWaitBlue, c.k), c.colour) << c.k;
}

TEST(ProgressSegments, TheWaitStyleWrapsPastMaxPlus90) {
  struct Case {
    int style, position, stored;
  };
  for (const Case c : {Case{kHpsWait, 189, 189}, Case{kHpsWait, 190, 190}, Case{kHpsWait, 191, 0},
                       Case{kHpsBar, 191, 191}, Case{kHpsWait, -1, -1}})
    EXPECT_EQ(WrapPosition(c.style, c.position, 100), c.stored) << c.style << " " << c.position;
  // 190 steps from 0 reach 190; the next one starts the sweep again.
  int position = 0;
  for (int step = 0; step < 190; ++step) position = WrapPosition(kHpsWait, position + 1, 100);
  EXPECT_EQ(position, 190);
  EXPECT_EQ(WrapPosition(kHpsWait, position + 1, 100), 0);
}

TEST(ProgressSegments, PixelOffsetTruncatesAndAnEmptyRangeShowsNothing) {
  struct Case {
    int position, min, max, width, offset;
  };
  for (const Case c : {Case{50, 0, 100, 300, 150}, Case{1, 0, 100, 362, 3}, Case{2, 0, 100, 362, 7},
                       Case{190, 0, 100, 300, 570}, Case{5, 0, 0, 300, 0}, Case{15, 10, 20, 100, 50}})
    EXPECT_EQ(PixelOffset(c.position, c.min, c.max, c.width), c.offset) << c.position << " " << c.width;
}

TEST(ProgressSegments, PlainBarFillAndPercent) {
  EXPECT_EQ(PlainBarEnd(40, 0, 100, 300), 120);
  EXPECT_EQ(PlainBarEnd(150, 0, 100, 300), 300);  // clipped
  EXPECT_EQ(PlainBarEnd(-5, 0, 100, 300), 0);
  EXPECT_EQ(PlainBarPercent(33, 0, 100), 33);
  EXPECT_EQ(PlainBarPercent(1, 0, 3), 33);
  EXPECT_EQ(PlainBarPercent(7, 0, 0), 0);
}

TEST(ProgressSegments, ExtremeRangesStayInsideTheBar) {
  const auto segments = WaitSegments(2147483600, -2147483600, 2147483600, 300, kWaitBlue);
  for (const BarSegment& segment : segments) {
    EXPECT_GE(segment.left, 0);
    EXPECT_LE(segment.right, 300);
  }
}

}  // namespace
}  // namespace fw
