// Where and what the device list's owner-drawn entries draw: 40-pixel entries with the icon at
// the left and one line of text beside it. Pure code; the list box does the GDI calls.
#pragma once

namespace fw {

constexpr int kExtItemWidth = 100;
constexpr int kExtItemHeight = 40;
constexpr unsigned long kSelectedGround = 0xFDCDB7;  // 0x00BBGGRR: red 183, green 205, blue 253

struct ItemRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const ItemRect& other) const {
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
  }
};
struct ItemPoint {
  int x = 0, y = 0;
};

// The drawing action and entry state bits of an owner-draw request (same values as the
// platform's ODA_ and ODS_ flags).
constexpr unsigned kActionDrawEntire = 0x1;
constexpr unsigned kActionSelect = 0x2;
constexpr unsigned kActionFocus = 0x4;
constexpr unsigned kStateSelected = 0x1;

struct ExtItemDrawPlan {
  bool unselectedLook = false;  // window-colour ground, sunken bottom line, window text
  bool selectedLook = false;    // light blue ground inset by one pixel (drawn_colours.h)
};

// A whole redraw of a selected entry gets both looks, the selected one over the other, which
// leaves a one-pixel border of the window colour. A focus change alone draws nothing.
ExtItemDrawPlan PlanExtItemDraw(unsigned action, unsigned state);

ItemPoint ExtItemIconOrigin(const ItemRect& item);
// The entry shrunk by one pixel on every side.
ItemRect ExtItemSelectedGround(const ItemRect& item);
// Left edge 40 pixels in, shrunk by 2 on every side, then moved 2 right and 10 down.
ItemRect ExtItemTextRect(const ItemRect& item);

}  // namespace fw
