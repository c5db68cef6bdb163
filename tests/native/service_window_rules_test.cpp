// What the service windows show for an inventory entry, and the owner-drawn entry's geometry.
#include <gtest/gtest.h>

#include "discovery/update_available.h"
#include "ui/device_rows.h"
#include "ui/ext_item_layout.h"
#include "ui/resources/resource.h"

namespace {

// Builds an entry whose versions are the variable part; the model, company, drive and Wi-Fi
// version are fixed so that the cell and text tests can expect literal values.
fw::DEVICEINFO Device(const wchar_t* installed, const wchar_t* package) {
  fw::DEVICEINFO device;
  device.strModel = L"Quorvel KX-310";
  device.strCompany = L"Quorvel Inc.";
  device.strDrive = L"E:";
  device.strFwVersion = installed;
  device.strNewFwVersion = package;
  device.strNewWifiFwVersion = L"1.2";
  return device;
}

TEST(MainWindowRow, UpdatableColumnAndButtonFollowTheVersions) {
  struct Case {
    const wchar_t* installed;
    const wchar_t* package;
    const wchar_t* text;
    bool button;
  };
  const Case cases[] = {
      {L"0.40", L"0.40", L"可更新", true},  // equal versions count as updatable
      {L"0.38", L"0.40", L"可更新", true}, {L"0.41", L"0.40", L"N/A", false},
      {L"", L"0.40", L"N/A", false},                                            // unknown installed version: never
      {L"0.40", L"", L"N/A", false},       {L"1.10", L"1.9", L"可更新", true},  // compared as numbers: 1.1 < 1.9
      {L"abc", L"0.40", L"可更新", true},  // a non-numeric installed text reads as 0
      {L"-1", L"", L"可更新", false},      // both read, -1 <= 0, but no package version to send
  };
  for (const Case& c : cases) {
    const fw::DEVICEINFO device = Device(c.installed, c.package);
    EXPECT_EQ(fw::UpdatableText(device), c.text) << "installed " << c.installed[0];
    EXPECT_EQ(fw::IsUpdateAvailable(device), c.button) << "installed " << c.installed[0];
  }
}

TEST(MainWindowRow, CellsComeFromTheirFields) {
  const fw::DEVICEINFO device = Device(L"0.40", L"0.41");
  // Ordered by column index; the list needs one text for each of the kDeviceColumnCount columns,
  // since the loop indexes it up to that bound. The last cell is computed from the versions, 0.40
  // against 0.41, and is not a stored field.
  const wchar_t* expected[] = {L"Quorvel KX-310", L"Quorvel Inc.", L"E:", L"0.40", L"0.41", L"1.2", L"可更新"};
  for (int column = 0; column < fw::kDeviceColumnCount; ++column)
    EXPECT_EQ(fw::DeviceColumnText(device, column), expected[column]) << column;
}

// Any non-zero bBatteryInfo counts as a report, hence the row with -5. With a report, level 0
// still shows the memory card, 1 to 3 select the battery pictures and anything above 3 gives
// kImageNone.
TEST(MainWindowRow, ImageByBatteryReport) {
  struct Case {
    std::int32_t info;
    std::uint8_t level;
    int image;
  };
  const Case cases[] = {
      {0, 3, fw::kImageMemoryCard},  // no battery report: memory card whatever the level
      {1, 0, fw::kImageMemoryCard},   {1, 1, fw::kImageBatteryLow}, {1, 2, fw::kImageBatteryHalf},
      {-5, 3, fw::kImageBatteryFull}, {1, 4, fw::kImageNone},       {1, 255, fw::kImageNone},
  };
  for (const Case& c : cases) {
    // A fresh entry for each row keeps one row's battery fields from leaking into the next.
    fw::DEVICEINFO device;
    device.bBatteryInfo = c.info;
    device.byBatteryLevel = c.level;
    EXPECT_EQ(fw::DeviceRowImageIndex(device), c.image) << c.info << " " << int(c.level);
  }
}

TEST(DeviceListEntry, TextIconAndListing) {
  // One entry is changed step by step, so the order matters: the package version is cleared first
  // to show that the entry stays listed without it, then the installed version, whose absence
  // takes it off the list.
  fw::DEVICEINFO device = Device(L"0.38", L"0.40");
  EXPECT_EQ(fw::DeviceListEntryText(device), L"Quorvel KX-310 (0.38 --> 0.40)");
  device.strNewFwVersion.clear();
  EXPECT_EQ(fw::DeviceListEntryText(device), L"Quorvel KX-310 (0.38 --> )");
  EXPECT_TRUE(fw::IsListedInDeviceList(device));
  device.strFwVersion.clear();
  EXPECT_FALSE(fw::IsListedInDeviceList(device));

  // Indexed by battery level. Levels 0 and 4 fall back to the full icon here, whereas the main
  // window's row shows a memory card for 0 and no image for 4.
  const int icons[] = {IDI_BATTERY_FULL, IDI_BATTERY_LOW, IDI_BATTERY_HALF, IDI_BATTERY_FULL, IDI_BATTERY_FULL};
  for (int level = 0; level < 5; ++level) {
    device.byBatteryLevel = static_cast<std::uint8_t>(level);
    device.bBatteryInfo = 0;  // the list's icon ignores whether a battery is reported
    EXPECT_EQ(fw::DeviceListIconId(device), icons[level]) << level;
  }
}

// The main window's image list and the device list window's icons come from one mapping.
TEST(DeviceListEntry, ImagesAndTheirIcons) {
  const std::pair<int, int> images[] = {{fw::kImageMemoryCard, IDI_MEMORY_CARD},
                                        {fw::kImageBatteryLow, IDI_BATTERY_LOW},
                                        {fw::kImageBatteryHalf, IDI_BATTERY_HALF},
                                        {fw::kImageBatteryFull, IDI_BATTERY_FULL}};
  for (const auto& [image, icon] : images) EXPECT_EQ(fw::DeviceImageIconId(image), icon) << image;
  fw::DEVICEINFO device;
  const int pictures[] = {fw::kImageBatteryFull, fw::kImageBatteryLow, fw::kImageBatteryHalf, fw::kImageBatteryFull};
  for (int level = 0; level < 4; ++level) {
    device.byBatteryLevel = static_cast<std::uint8_t>(level);
    EXPECT_EQ(fw::DeviceListImage(device), pictures[level]) << level;
  }
}

// The action decides whether anything is drawn and the state decides which look. Drawing the
// entire selected item asks for both looks, a selection change asks for just the one that now
// applies, and a focus change asks for neither.
TEST(ExtItemLayout, LooksByActionAndState) {
  struct Case {
    unsigned action, state;
    bool unselected, selected;
  };
  const Case cases[] = {
      {fw::kActionDrawEntire, 0, true, false},
      {fw::kActionDrawEntire, fw::kStateSelected, true, true},  // both: the one-pixel border
      {fw::kActionSelect, 0, true, false},
      {fw::kActionSelect, fw::kStateSelected, false, true},
      {fw::kActionFocus, 0, false, false},
      {fw::kActionFocus, fw::kStateSelected, false, false},
  };
  for (const Case& c : cases) {
    const fw::ExtItemDrawPlan plan = fw::PlanExtItemDraw(c.action, c.state);
    EXPECT_EQ(plan.unselectedLook, c.unselected) << c.action << "/" << c.state;
    EXPECT_EQ(plan.selectedLook, c.selected) << c.action << "/" << c.state;
  }
}

TEST(ExtItemLayout, Geometry) {
  // The top is 40 rather than 0 so that an offset taken from the wrong origin shows up in the
  // results.
  const fw::ItemRect item{0, 40, 230, 80};
  EXPECT_EQ(fw::ExtItemIconOrigin(item).x, 2);
  EXPECT_EQ(fw::ExtItemIconOrigin(item).y, 42);
  // The ground is the item shrunk by one pixel on each side, which leaves the border of the
  // unselected look visible around it.
  EXPECT_EQ(fw::ExtItemSelectedGround(item), (fw::ItemRect{1, 41, 229, 79}));
  // Measured from the item: left + 44, top + 12, the right edge unchanged and bottom + 8, so the
  // text rectangle reaches below the item's own bottom edge of 80.
  EXPECT_EQ(fw::ExtItemTextRect(item), (fw::ItemRect{44, 52, 230, 88}));
}

}  // namespace
