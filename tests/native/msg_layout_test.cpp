#include "ui/msg_layout.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

// A frame as a dialog with a 3-pixel border and a 22-pixel caption has it, for an outer size.
WindowFrame FrameFor(int outerWidth, int outerHeight) {
  const int border = 3, caption = 22;
  return {-border, -(border + caption), outerWidth - border, outerHeight - border - caption};
}

TEST(MsgLayout, OuterSizeIsTheTextAreaPlusTheFixedMargins) {
  int width = 0, height = 0;
  MsgDlgOuterSize({1, 320, 40, false}, 96, &width, &height);
  EXPECT_EQ(width, 407);
  EXPECT_EQ(height, 140);
  MsgDlgOuterSize({0, 430, 150, false}, 96, &width, &height);
  EXPECT_EQ(width, 517);
  EXPECT_EQ(height, 250);
}

TEST(MsgLayout, OkAloneSitsFifteenPixelsInsideTheRightBorderEdgeAndCancelIsHidden) {
  const WindowFrame frame = FrameFor(407, 140);
  const MsgDlgLayout layout = ComputeMsgDlgLayout({0, 320, 40, false}, frame, 96);
  EXPECT_TRUE(layout.bMoveOk);
  EXPECT_TRUE(layout.bHideCancel);
  EXPECT_FALSE(layout.bMoveCancel);
  EXPECT_EQ(layout.ok.Right(), frame.right - 15);
  EXPECT_EQ(layout.ok.y, frame.bottom - 40);
  EXPECT_EQ(layout.ok.cx, 85);
  EXPECT_EQ(layout.ok.cy, 25);
  EXPECT_FALSE(layout.bPlaceCheck);
}

TEST(MsgLayout, OkAndCancelSideBySideFivePixelsApart) {
  const WindowFrame frame = FrameFor(407, 140);
  const MsgDlgLayout layout = ComputeMsgDlgLayout({1, 320, 40, false}, frame, 96);
  EXPECT_FALSE(layout.bHideCancel);
  EXPECT_EQ(layout.cancel.x - layout.ok.Right(), 5);
  EXPECT_EQ(layout.cancel.x, frame.right - 100);
  EXPECT_EQ(layout.ok.y, layout.cancel.y);
}

TEST(MsgLayout, OtherButtonValuesMoveNeitherButton) {
  const MsgDlgLayout layout = ComputeMsgDlgLayout({2, 320, 40, false}, FrameFor(407, 140), 96);
  EXPECT_FALSE(layout.bMoveOk);
  EXPECT_FALSE(layout.bMoveCancel);
  EXPECT_FALSE(layout.bHideCancel);
}

TEST(MsgLayout, IconTextAndCheckBoxPlaces) {
  const WindowFrame frame = FrameFor(437, 210);
  const MsgDlgLayout layout = ComputeMsgDlgLayout({0, 350, 110, true}, frame, 96);
  EXPECT_EQ(layout.icon.x, 15);
  EXPECT_EQ(layout.icon.y, 20);
  EXPECT_EQ(layout.icon.cx, 32);
  EXPECT_EQ(layout.text.x, 62);
  EXPECT_EQ(layout.text.y, 20);
  EXPECT_EQ(layout.text.cx, 350);
  EXPECT_EQ(layout.text.cy, 110);
  ASSERT_TRUE(layout.bPlaceCheck);
  EXPECT_EQ(layout.check.x, frame.left + 25);
  EXPECT_EQ(layout.check.y, frame.bottom - 40);
  EXPECT_EQ(layout.check.cx, 200);
  EXPECT_EQ(layout.check.cy, 25);
}

TEST(MsgLayout, EverySizeScalesWithTheDpi) {
  struct Case {
    int dpi, outerWidth, outerHeight, textWidth, buttonWidth, fromBottom;
  };
  // 320 x 40 text area: 407 x 140 at 96 DPI; 125 % and 150 % scale each size.
  for (const Case c :
       {Case{96, 407, 140, 320, 85, 40}, Case{120, 509, 175, 400, 106, 50}, Case{144, 611, 210, 480, 128, 60}}) {
    int width = 0, height = 0;
    MsgDlgOuterSize({1, 320, 40, false}, c.dpi, &width, &height);
    EXPECT_EQ(width, c.outerWidth) << c.dpi;
    EXPECT_EQ(height, c.outerHeight) << c.dpi;
    const WindowFrame frame = FrameFor(width, height);
    const MsgDlgLayout layout = ComputeMsgDlgLayout({1, 320, 40, false}, frame, c.dpi);
    EXPECT_EQ(layout.text.cx, c.textWidth) << c.dpi;
    EXPECT_EQ(layout.ok.cx, c.buttonWidth) << c.dpi;
    EXPECT_EQ(layout.ok.y, frame.bottom - c.fromBottom) << c.dpi;
  }
}

TEST(MsgLayout, ScalingRoundsToTheNearestPixel) {
  EXPECT_EQ(ScaleForDpi(87, 120), 109);   // 108.75
  EXPECT_EQ(ScaleForDpi(25, 120), 31);    // 31.25
  EXPECT_EQ(ScaleForDpi(-15, 144), -23);  // -22.5 rounds away from zero
  EXPECT_EQ(ScaleForDpi(7, 0), 7);        // no DPI known: as given
}

}  // namespace
}  // namespace fw
