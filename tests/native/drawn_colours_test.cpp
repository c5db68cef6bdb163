// The colours of the owner-drawn list entries and the progress bar, measured by their contrast
// ratio in the normal scheme and in high-contrast schemes.
#include <gtest/gtest.h>

#include <string>

#include "ui/contrast_ratio.h"
#include "ui/drawn_colours.h"
#include "ui/ext_item_layout.h"

namespace fw {
namespace {

constexpr std::uint32_t Rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }
constexpr std::uint32_t kWaitBar = Rgb(11, 40, 139);  // the wait window's bar colour

TEST(ContrastRatio, MatchesKnownPairs) {
  struct Case {
    std::uint32_t a, b;
    double ratio;
  };
  const Case cases[] = {
      {Rgb(0, 0, 0), Rgb(255, 255, 255), 21.0},       {Rgb(255, 255, 255), Rgb(0, 0, 0), 21.0},
      {Rgb(119, 119, 119), Rgb(255, 255, 255), 4.48}, {Rgb(118, 118, 118), Rgb(255, 255, 255), 4.54},
      {Rgb(255, 0, 0), Rgb(255, 255, 255), 4.00},     {Rgb(0, 0, 255), Rgb(0, 0, 0), 2.44},
      {Rgb(128, 128, 128), Rgb(128, 128, 128), 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << std::hex << c.a << " " << c.b;
}

struct NamedScheme {
  const char* name;
  DrawnScheme scheme;
};

// Schemes as the systems ship them (Windows 10 default, Wine's default, the high-contrast
// schemes) and the dark scheme the screenshot pass sets.
const NamedScheme kSchemes[] = {
    {"windows default", {{Rgb(255, 255, 255), Rgb(0, 0, 0), Rgb(0, 120, 215), Rgb(255, 255, 255)}, false}},
    {"wine default", {{Rgb(255, 255, 255), Rgb(0, 0, 0), Rgb(48, 150, 250), Rgb(255, 255, 255)}, false}},
    {"high contrast black", {{Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(26, 235, 255), Rgb(0, 0, 0)}, true}},
    {"high contrast white", {{Rgb(255, 255, 255), Rgb(0, 0, 0), Rgb(55, 0, 110), Rgb(255, 255, 255)}, true}},
    {"high contrast #1", {{Rgb(0, 0, 0), Rgb(255, 255, 0), Rgb(0, 0, 255), Rgb(255, 255, 255)}, true}},
    {"high contrast #2", {{Rgb(0, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 255, 255)}, true}},
    // A dark scheme with the flag off (Wine does not report the flag): the colours still hold.
    {"dark, no flag", {{Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(26, 235, 255), Rgb(0, 0, 0)}, false}},
};

TEST(DrawnColours, EveryTextAndBarStandsOutInEveryScheme) {
  for (const NamedScheme& s : kSchemes) {
    SCOPED_TRACE(s.name);
    const ListLook list = DeviceListLook(s.scheme);
    EXPECT_GE(ContrastRatio(list.text, list.ground), kTextContrast);
    EXPECT_GE(ContrastRatio(list.selectedText, list.selectedGround), kTextContrast);
    const BarLook bar = ProgressBarLook(s.scheme, kWaitBar);
    EXPECT_GE(ContrastRatio(bar.bar, bar.ground), kGraphicContrast);
    EXPECT_GE(ContrastRatio(bar.text, bar.ground), kTextContrast);
  }
}

TEST(DrawnColours, TheNormalSchemeKeepsTheToolsOwnLook) {
  const DrawnScheme normal = kSchemes[0].scheme;
  const ListLook list = DeviceListLook(normal);
  EXPECT_EQ(list.ground, Rgb(255, 255, 255));
  EXPECT_EQ(list.text, Rgb(0, 0, 0));
  EXPECT_EQ(list.selectedGround, static_cast<std::uint32_t>(kSelectedGround));
  const BarLook bar = ProgressBarLook(normal, kWaitBar);
  EXPECT_EQ(bar.ground, Rgb(255, 255, 255));
  EXPECT_EQ(bar.bar, kWaitBar);
  EXPECT_TRUE(bar.fadingStreak);
}

TEST(DrawnColours, HighContrastTakesEveryColourFromTheScheme) {
  for (const NamedScheme& s : kSchemes) {
    if (!s.scheme.highContrast) continue;
    SCOPED_TRACE(s.name);
    const SchemeColours& c = s.scheme.colours;
    const ListLook list = DeviceListLook(s.scheme);
    EXPECT_EQ(list.ground, c.window);
    EXPECT_EQ(list.text, c.windowText);
    EXPECT_EQ(list.selectedGround, c.highlight);
    EXPECT_EQ(list.selectedText, c.highlightText);
    const BarLook bar = ProgressBarLook(s.scheme, kWaitBar);
    EXPECT_EQ(bar.ground, c.window);
    EXPECT_TRUE(bar.bar == c.highlight || bar.bar == c.windowText);
    EXPECT_FALSE(bar.fadingStreak);  // a fade to white would vanish or glare on the scheme's ground
  }
}

TEST(DrawnColours, ABarColourLostOnTheGroundGivesWayToTheHighlight) {
  // The navy bar on a black window (no high-contrast flag): 1.3:1, so the highlight is drawn.
  const DrawnScheme dark{{Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(26, 235, 255), Rgb(0, 0, 0)}, false};
  EXPECT_LT(ContrastRatio(kWaitBar, Rgb(0, 0, 0)), kGraphicContrast);
  EXPECT_EQ(ProgressBarLook(dark, kWaitBar).bar, Rgb(26, 235, 255));
  EXPECT_FALSE(ProgressBarLook(dark, kWaitBar).fadingStreak);
}

}  // namespace
}  // namespace fw
