// What an unattended run leaves alone, and the inventory report it writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/inventory_report.h"
#include "discovery/ready_devices.h"
#include "base/product_version.h"
#include "discovery/quiet_action.h"

namespace fw {
namespace {

DEVICEINFO Scanner(int storageMode, const wchar_t* model, const wchar_t* drive, const wchar_t* installed,
                   const wchar_t* package) {
  DEVICEINFO device;
  device.strCompany = L"Quorvel Inc.";
  device.strModel = model;
  device.strDrive = drive;
  device.strFwVersion = installed;
  device.strNewFwVersion = package;
  device.bStorageMode = static_cast<std::uint8_t>(storageMode);
  return device;
}

// The version a driver reports for a scanner, and what the quiet run does with its pick: the
// one decision, which the report shows too.
TEST(DecideQuietAction, OnlyThePickAndOnlyAVersionADriverReportsForThatScanner) {
  const wchar_t* kx = L"Quorvel KX-310";
  constexpr QuietAction kNone = QuietAction::kNone, kCurrent = QuietAction::kCurrent, kUpdate = QuietAction::kUpdate;
  struct Case {
    const char* what;
    std::vector<DEVICEINFO> devices;
    int index;
    std::wstring installed;
    QuietAction action;
  };
  const Case cases[] = {
      {"driver entry at the package's version", {Scanner(0, kx, L"E:", L"0.40", L"0.40")}, 0, L"0.40", kCurrent},
      {"driver entry newer than the package", {Scanner(0, kx, L"E:", L"0.50", L"0.40")}, 0, L"0.50", kCurrent},
      {"driver entry older than the package", {Scanner(0, kx, L"E:", L"0.30", L"0.40")}, 0, L"0.30", kUpdate},
      // Part by part as whole numbers: a fraction would take 1.10 for 1.1 and skip the update.
      {"1.9 installed, package 1.10", {Scanner(0, kx, L"E:", L"1.9", L"1.10")}, 0, L"1.9", kUpdate},
      {"1.10 installed, package 1.9: no downgrade", {Scanner(0, kx, L"E:", L"1.10", L"1.9")}, 0, L"1.10", kCurrent},
      {"the same text that is no version", {Scanner(0, kx, L"E:", L"beta", L"beta ")}, 0, L"beta", kCurrent},
      {"another text that is no version", {Scanner(0, kx, L"E:", L"beta", L"0.40")}, 0, L"beta", kUpdate},
      {"storage entry alone: no driver reports, so it is flashed",
       {Scanner(1, kx, L"Q:", L"", L"0.40")},
       0,
       L"",
       kUpdate},
      {"storage entry and its scanner's driver on the same drive",
       {Scanner(1, kx, L"Q:", L"", L"0.40"), Scanner(0, L"quorvel kx-310 ", L"Q:", L"0.40", L"0.40")},
       0,
       L"0.40",
       kCurrent},
      {"that driver entry is not the pick",
       {Scanner(1, kx, L"Q:", L"", L"0.40"), Scanner(0, L"quorvel kx-310 ", L"Q:", L"0.40", L"0.40")},
       1,
       L"0.40",
       kNone},
      {"storage entry, the driver's scanner older",
       {Scanner(1, kx, L"Q:", L"", L"0.40"), Scanner(0, kx, L"Q:", L"0.30", L"0.40")},
       0,
       L"0.30",
       kUpdate},
      {"storage entry, a driver on another drive",
       {Scanner(1, kx, L"Q:", L"", L"0.40"), Scanner(0, kx, L"C:", L"0.40", L"0.40")},
       0,
       L"",
       kUpdate},
      {"storage entry, another model's driver on the same drive",
       {Scanner(1, kx, L"Q:", L"", L"0.40"), Scanner(0, L"Quorvel KX-410D", L"Q:", L"0.40", L"0.40")},
       0,
       L"",
       kUpdate},
      {"storage entry without a drive is not picked and never borrows a version",
       {Scanner(1, kx, L"", L"", L"0.40"), Scanner(0, kx, L"", L"0.40", L"0.40")},
       0,
       L"",
       kNone},
      {"nothing ready: no pick", {Scanner(0, kx, L"E:", L"0.40", L"")}, 0, L"0.40", kNone},
      {"index outside", {Scanner(0, kx, L"E:", L"0.40", L"0.40")}, 1, L"", kNone},
      {"index -1", {Scanner(0, kx, L"E:", L"0.40", L"0.40")}, -1, L"", kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReportedInstalledVersion(c.devices, c.index), c.installed) << c.what;
    EXPECT_EQ(DecideQuietAction(c.devices, c.index), c.action) << c.what;
  }
  EXPECT_STREQ(QuietActionName(kNone), "none");
  EXPECT_STREQ(QuietActionName(kCurrent), "current");
  EXPECT_STREQ(QuietActionName(kUpdate), "update");
}

TEST(InventoryReport, EveryEntryInOrderWithNullsForWhatIsUnknown) {
  InventoryReport report;
  report.nUpdateMode = 1;
  DEVICEINFO listed = Scanner(1, L"Quorvel KX-410D", L"", L"", L"0.20");
  listed.strNewWifiFwVersion = L"1.5";
  DEVICEINFO driver = Scanner(0, L"Quorvel \"KX\"-310", L"E:", L"0.30", L"0.40");
  driver.bBatteryInfo = 1;
  driver.byBatteryLevel = 3;
  driver.byBatteryMinLevel = 2;
  report.devices = {listed, driver};
  EXPECT_EQ(FormatInventoryReport(report),
            "{\n"
            "  \"tool\": \"" FW_PRODUCT_VERSION_TEXT
            "\",\n"
            "  \"package\": {\n"
            "    \"update_mode\": 1,\n"
            "    \"models\": [\n"
            "      {\"company\": \"Quorvel Inc.\", \"model\": \"Quorvel KX-410D\", \"firmware\": \"0.20\", "
            "\"wifi_firmware\": \"1.5\"}\n"
            "    ]\n"
            "  },\n"
            "  \"scanners\": [\n"
            "    {\n"
            "      \"model\": \"Quorvel KX-410D\",\n"
            "      \"company\": \"Quorvel Inc.\",\n"
            "      \"path\": \"storage\",\n"
            "      \"drive\": null,\n"
            "      \"installed\": null,\n"
            "      \"package\": \"0.20\",\n"
            "      \"battery\": null,\n"
            "      \"ready\": false,\n"
            "      \"update_available\": false,\n"
            "      \"quiet_action\": \"none\",\n"
            "      \"picked\": false\n"
            "    },\n"
            "    {\n"
            "      \"model\": \"Quorvel \\\"KX\\\"-310\",\n"
            "      \"company\": \"Quorvel Inc.\",\n"
            "      \"path\": \"driver\",\n"
            "      \"drive\": \"E:\",\n"
            "      \"installed\": \"0.30\",\n"
            "      \"package\": \"0.40\",\n"
            "      \"battery\": {\"level\": 3, \"minimum\": 2},\n"
            "      \"ready\": true,\n"
            "      \"update_available\": true,\n"
            "      \"quiet_action\": \"update\",\n"
            "      \"picked\": true\n"
            "    }\n"
            "  ]\n"
            "}\n");
}

// update_available keeps the windows' rule; quiet_action says what the quiet run does, and the
// two differ exactly where the windows' reading is not the quiet run's.
TEST(InventoryReport, QuietActionIsTheQuietRunsDecisionBesideTheWindowsRule) {
  struct Case {
    const char* what;
    DEVICEINFO scanner;
    const char* fields;
  };
  const Case cases[] = {
      {"driver scanner at the package's version: the windows offer it, the quiet run leaves it",
       Scanner(0, L"a", L"E:", L"0.40", L"0.40"), "\"update_available\": true,\n      \"quiet_action\": \"current\""},
      {"storage scanner: no version to compare in the windows, flashed by the quiet run",
       Scanner(1, L"a", L"Q:", L"", L"0.40"), "\"update_available\": false,\n      \"quiet_action\": \"update\""},
      {"1.10 installed, package 1.9: the windows' fraction offers it, the quiet run does not downgrade",
       Scanner(0, L"a", L"E:", L"1.10", L"1.9"), "\"update_available\": true,\n      \"quiet_action\": \"current\""},
      {"1.9 installed, package 1.10: flashed, though the windows' fraction refuses",
       Scanner(0, L"a", L"E:", L"1.9", L"1.10"), "\"update_available\": false,\n      \"quiet_action\": \"update\""},
  };
  for (const Case& c : cases) {
    InventoryReport report;
    report.devices = {c.scanner};
    const std::string json = FormatInventoryReport(report);
    EXPECT_NE(json.find(c.fields), std::string::npos) << c.what << "\n" << json;
  }
}

TEST(InventoryReport, PickedFollowsTheGuidedRunsPick) {
  struct Case {
    const char* what;
    std::vector<DEVICEINFO> devices;
    std::vector<bool> picked;
  };
  const Case cases[] = {
      {"nothing ready: nothing picked, although an installed version is known",
       {Scanner(0, L"a", L"E:", L"0.30", L"")},
       {false}},
      {"the first ready entry in inventory order",
       {Scanner(1, L"a", L"Q:", L"", L"0.40"), Scanner(0, L"b", L"E:", L"0.30", L"0.40")},
       {true, false}},
      {"an entry with an installed version but no package version, before a ready one",
       {Scanner(0, L"a", L"E:", L"0.30", L""), Scanner(0, L"b", L"F:", L"0.30", L"0.40")},
       {true, false}},
  };
  for (const Case& c : cases) {
    InventoryReport report;
    report.devices = c.devices;
    const std::string json = FormatInventoryReport(report);
    std::vector<bool> picked;
    for (std::size_t at = 0; (at = json.find("\"picked\": ", at)) != std::string::npos; ++at)
      picked.push_back(json.compare(at + 10, 4, "true") == 0);
    EXPECT_EQ(picked, c.picked) << c.what;
  }
  InventoryReport empty;
  EXPECT_NE(FormatInventoryReport(empty).find("\"models\": []"), std::string::npos);
  EXPECT_NE(FormatInventoryReport(empty).find("\"scanners\": []"), std::string::npos);
}

}  // namespace
}  // namespace fw
