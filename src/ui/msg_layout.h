// Where the message window puts its controls, in pixels. The sizes are given for a 96-DPI
// screen and scaled to the window's DPI, so a text area keeps room for the same text when the
// system enlarges the font. Pure code.
#pragma once

namespace fw {

struct LayoutRect {
  int x = 0, y = 0, cx = 0, cy = 0;
  int Right() const { return x + cx; }
  int Bottom() const { return y + cy; }
};

// The window's outer rectangle in its own client coordinates: left and top are negative (the
// border, and the caption with the top border), right and bottom lie one border beyond the
// client area.
struct WindowFrame {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct MsgDlgSettings {
  int nButtons = 0;  // 0: OK alone; 1: OK and Cancel; other: buttons stay as the template has them
  int nTextWidth = 0;
  int nTextHeight = 0;
  bool bConfirm = false;
};

struct MsgDlgLayout {
  LayoutRect icon;
  LayoutRect text;
  bool bMoveOk = false;
  LayoutRect ok;
  bool bMoveCancel = false;
  LayoutRect cancel;
  bool bHideCancel = false;
  bool bPlaceCheck = false;
  LayoutRect check;
};

constexpr int kBaseDpi = 96;

// `value` (a 96-DPI size) at `dpi`, rounded to the nearest pixel.
int ScaleForDpi(int value, int dpi);

// The outer size of the window for a text area (text + 87 wide, text + 100 high at 96 DPI).
void MsgDlgOuterSize(const MsgDlgSettings& settings, int dpi, int* width, int* height);

// The controls' places once the window has its outer size and `frame` was read back.
MsgDlgLayout ComputeMsgDlgLayout(const MsgDlgSettings& settings, const WindowFrame& frame, int dpi);

}  // namespace fw
