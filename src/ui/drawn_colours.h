// The colours of what the tool draws itself (the device list window's entries, the progress
// bar), chosen from the system's colour scheme. In the normal scheme the tool keeps its own look;
// under a high-contrast scheme everything comes from the scheme's colours. Pure code; colours
// are 0x00BBGGRR values.
#pragma once
#include <cstdint>

namespace fw {

// The system colours the drawing reads (the platform's window, window text, highlight and
// highlight text colours).
struct SchemeColours {
  std::uint32_t window = 0xFFFFFF;
  std::uint32_t windowText = 0x000000;
  std::uint32_t highlight = 0xD77800;
  std::uint32_t highlightText = 0xFFFFFF;
};

struct DrawnScheme {
  SchemeColours colours;
  bool highContrast = false;
};

struct ListLook {
  std::uint32_t ground = 0;          // the list and an unselected entry
  std::uint32_t text = 0;            // an unselected entry's text
  std::uint32_t selectedGround = 0;  // the selected entry
  std::uint32_t selectedText = 0;
};

struct BarLook {
  std::uint32_t ground = 0;  // the empty part of the bar
  std::uint32_t bar = 0;     // the filled part, and the head of the wait streak
  std::uint32_t text = 0;
  bool fadingStreak = false;  // the wait streak's tail fades to white, else it is drawn solid
};

// The device list's entries. Normal scheme: window-coloured ground and window text, the selected
// entry on the light blue ground in black (white on that blue measures 1.6:1, unreadable).
// High contrast: window and highlight colours of the scheme.
ListLook DeviceListLook(const DrawnScheme& scheme);

// The progress bar with `chosenBar` as its bar colour. Normal scheme: the chosen colour on the
// window colour while it stands out from it (3:1), else the highlight colour; the streak fades to
// white on a white ground. High contrast: the scheme's highlight (or, where that does not stand
// out, its window text) on the window colour, the streak solid.
BarLook ProgressBarLook(const DrawnScheme& scheme, std::uint32_t chosenBar);

}  // namespace fw
