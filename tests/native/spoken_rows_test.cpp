// The words an accessibility client reads for a scanner row: the battery picture in words.
#include <gtest/gtest.h>

#include "ui/device_rows.h"
#include "ui/spoken_rows.h"

namespace fw {
namespace {

// Picture 7 is no known image index; it must read like kImageNone instead of failing or naming a
// level.
TEST(SpokenRows, TheMainWindowsPictureReadsAsWords) {
  struct Case {
    int picture;
    const wchar_t* words;
  };
  const Case cases[] = {{kImageMemoryCard, L"memory card"},
                        {kImageBatteryLow, L"battery: level 1 of 3"},
                        {kImageBatteryHalf, L"battery: level 2 of 3"},
                        {kImageBatteryFull, L"battery: level 3 of 3"},
                        {kImageNone, L"battery: not shown"},
                        {7, L"battery: not shown"}};
  for (const Case& c : cases) EXPECT_EQ(PictureWords(c.picture), c.words) << c.picture;
  // An empty version is spoken as "unknown", so the listener hears a word where the window would
  // show an empty cell.
  EXPECT_EQ(SpokenScannerRow(L"Quorvel KX-310", L"0.38", L"", kImageBatteryHalf),
            L"Quorvel KX-310, installed firmware 0.38, new firmware unknown, battery: level 2 of 3");
}

// The spoken level has to follow the icon's fallback, not the raw number: level 9 draws the full
// icon, so it is read as "level 3 of 3".
TEST(SpokenRows, TheDeviceListEntryReadsWhatItsIconShows) {
  struct Case {
    std::uint8_t level;
    const wchar_t* battery;
  };
  // The icon is low for 1, half for 2 and full for anything else, 0 included.
  const Case cases[] = {
      {1, L"level 1 of 3"}, {2, L"level 2 of 3"}, {3, L"level 3 of 3"}, {0, L"level 3 of 3"}, {9, L"level 3 of 3"}};
  for (const Case& c : cases) {
    // bBatteryInfo keeps its default here; the rows vary byBatteryLevel alone, and the expected
    // words change with nothing else.
    DEVICEINFO device;
    device.strModel = L"Quorvel KX-310";
    device.strFwVersion = L"0.38";
    device.strNewFwVersion = L"0.40";
    device.byBatteryLevel = c.level;
    EXPECT_EQ(DeviceListSpokenText(device),
              std::wstring(L"Quorvel KX-310, installed firmware 0.38, new firmware 0.40, battery: ") + c.battery)
        << int(c.level);
  }
}

}  // namespace
}  // namespace fw
