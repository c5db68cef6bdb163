/*
 * Picks the colours for the list and the progress bar from a scheme that the caller has read
 * beforehand. Both functions only compute, so a scheme change takes effect once they are called
 * again with the new values.
 */
#include "ui/drawn_colours.h"

#include "ui/contrast_ratio.h"
#include "ui/ext_item_layout.h"

namespace fw {

namespace {
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhiteGround = 0xFFFFFF;

// The first of the candidates that stands out from `ground` by `least`, else the last one.
std::uint32_t StandingOut(std::uint32_t ground, double least, std::uint32_t first, std::uint32_t fallback) {
  // A ratio exactly equal to `least` passes. The fallback is returned unmeasured.
  return ContrastRatio(first, ground) >= least ? first : fallback;
}
}  // namespace

ListLook DeviceListLook(const DrawnScheme& scheme) {
  const SchemeColours& c = scheme.colours;
  ListLook look;
  look.ground = c.window;
  look.text = c.windowText;
  if (scheme.highContrast) {
    look.selectedGround = c.highlight;
    look.selectedText = c.highlightText;
  } else {
    look.selectedGround = static_cast<std::uint32_t>(kSelectedGround);
    look.selectedText = kBlack;
  }
  return look;
}

BarLook ProgressBarLook(const DrawnScheme& scheme, std::uint32_t chosenBar) {
  const SchemeColours& c = scheme.colours;
  BarLook look;
  look.ground = c.window;
  look.text = c.windowText;
  if (scheme.highContrast) {
    look.bar = StandingOut(c.window, kGraphicContrast, c.highlight, c.windowText);
    look.fadingStreak = false;
  } else {
    // The inner call settles the substitute first: the highlight if it stands out, else the window
    // text. It counts only when chosenBar fails.
    look.bar = StandingOut(c.window, kGraphicContrast, chosenBar,
                           StandingOut(c.window, kGraphicContrast, c.highlight, c.windowText));
    // The tail fades towards white, so it would not blend into any other ground.
    look.fadingStreak = c.window == kWhiteGround;
  }
  return look;
}

}  // namespace fw
