/*
 * Turns a text area size, a button choice and a DPI into pixel positions, without touching a
 * window. Icon and text are placed from the client origin, the buttons from the frame's right and
 * bottom edges, and the check box from its left and bottom.
 */
#include "ui/msg_layout.h"

#include <cstdint>

namespace fw {

namespace {
constexpr int kExtraWidth = 87;
constexpr int kExtraHeight = 100;
constexpr int kIconX = 15, kIconY = 20, kIconSize = 32;
constexpr int kTextX = 62, kTextY = 20;
constexpr int kButtonWidth = 85, kButtonHeight = 25;
constexpr int kButtonsFromBottom = 40;
constexpr int kLoneOkFromRight = 100;
// At 96 DPI, OK spans 190 to 105 pixels from the right edge and Cancel starts at 100, leaving a
// gap of 5.
constexpr int kPairOkFromRight = 190;
constexpr int kCancelFromRight = 100;
constexpr int kCheckFromLeft = 25, kCheckWidth = 200, kCheckHeight = 25;
}  // namespace

int ScaleForDpi(int value, int dpi) {
  if (dpi <= 0 || dpi == kBaseDpi) return value;
  // Rounded half away from zero, as the platform's MulDiv does.
  const std::int64_t product = std::int64_t(value) * dpi;
  // Half the divisor, 48, is added before the division truncates: 25 at 144 DPI gives 3600, then
  // 3648 / 96 = 38. Negative values subtract it, giving -38.
  const std::int64_t half = kBaseDpi / 2;
  return static_cast<int>(product >= 0 ? (product + half) / kBaseDpi : (product - half) / kBaseDpi);
}

void MsgDlgOuterSize(const MsgDlgSettings& settings, int dpi, int* width, int* height) {
  *width = ScaleForDpi(settings.nTextWidth, dpi) + ScaleForDpi(kExtraWidth, dpi);
  *height = ScaleForDpi(settings.nTextHeight, dpi) + ScaleForDpi(kExtraHeight, dpi);
}

MsgDlgLayout ComputeMsgDlgLayout(const MsgDlgSettings& settings, const WindowFrame& frame, int dpi) {
  auto s = [dpi](int value) { return ScaleForDpi(value, dpi); };
  MsgDlgLayout layout;
  layout.icon = {s(kIconX), s(kIconY), s(kIconSize), s(kIconSize)};
  layout.text = {s(kTextX), s(kTextY), s(settings.nTextWidth), s(settings.nTextHeight)};
  const int buttonTop = frame.bottom - s(kButtonsFromBottom);
  if (settings.nButtons == 0) {
    layout.bHideCancel = true;
    layout.bMoveOk = true;
    layout.ok = {frame.right - s(kLoneOkFromRight), buttonTop, s(kButtonWidth), s(kButtonHeight)};
  } else if (settings.nButtons == 1) {
    layout.bMoveOk = layout.bMoveCancel = true;
    layout.ok = {frame.right - s(kPairOkFromRight), buttonTop, s(kButtonWidth), s(kButtonHeight)};
    layout.cancel = {frame.right - s(kCancelFromRight), buttonTop, s(kButtonWidth), s(kButtonHeight)};
  }
  if (settings.bConfirm) {
    layout.bPlaceCheck = true;
    // frame.left is negative, so with a border of 8 the box starts at client x 17.
    layout.check = {frame.left + s(kCheckFromLeft), frame.bottom - s(kButtonsFromBottom), s(kCheckWidth),
                    s(kCheckHeight)};
  }
  return layout;
}

}  // namespace fw
