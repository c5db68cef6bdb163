// What an unattended run leaves alone, and the inventory report it writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/inventory_report.h"
#include "discovery/ready_devices.h"
#include "discovery/version_compare.h"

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

TEST(IsNotOlder, TheSameReadingAsIsUpdatableEqualCountingAsCurrent) {
  EXPECT_TRUE(IsNotOlder(L"0.40", L"0.40"));
  EXPECT_TRUE(IsNotOlder(L"0.41", L"0.40"));
  EXPECT_FALSE(IsNotOlder(L"0.30", L"0.40"));
  EXPECT_FALSE(IsNotOlder(L"1.10", L"1.9"));         // numbers: 1.1 < 1.9
  EXPECT_TRUE(IsNotOlder(L"0.1000000001", L"0.1"));  // equal in single precision
}

TEST(HasPackageVersionAlready, OnlyAVersionADriverReportsForThatScanner) {
  const wchar_t* kx = L"Quorvel KX-310";
  struct Case {
    const char* what;
    std::vector<DEVICEINFO> devices;
    int index;
    std::wstring installed;
    bool current;
  };
  const Case cases[] = {
      {"driver entry at the package's version", {Scanner(0, kx, L"E:", L"0.40", L"0.40")}, 0, L"0.40", true},
      {"driver entry newer than the package", {Scanner(0, kx, L"E:", L"0.50", L"0.40")}, 0, L"0.50", true},
      {"driver entry older than the package", {Scanner(0, kx, L"E:", L"0.30", L"0.40")}, 0, L"0.30", false},
      {"driver entry without a package version", {Scanner(0, kx, L"E:", L"0.40", L"")}, 0, L"0.40", false},
      {"storage entry alone: no driver reports", {Scanner(1, kx, L"Q:", L"", L"0.40")}, 0, L"", false},
      {"storage entry and its scanner's driver on the same drive",
       {Scanner(1, kx, L"Q:", L"", L"0.40"), Scanner(0, L"quorvel kx-310 ", L"Q:", L"0.40", L"0.40")},
       0,
       L"0.40",
       true},
      {"storage entry, the driver's scanner older",
       {Scanner(1, kx, L"Q:", L"", L"0.40"), Scanner(0, kx, L"Q:", L"0.30", L"0.40")},
       0,
       L"0.30",
       false},
      {"storage entry, a driver on another drive",
       {Scanner(1, kx, L"Q:", L"", L"0.40"), Scanner(0, kx, L"C:", L"0.40", L"0.40")},
       0,
       L"",
       false},
      {"storage entry, another model's driver on the same drive",
       {Scanner(1, kx, L"Q:", L"", L"0.40"), Scanner(0, L"Quorvel KX-410D", L"Q:", L"0.40", L"0.40")},
       0,
       L"",
       false},
      {"storage entry without a drive never borrows a version",
       {Scanner(1, kx, L"", L"", L"0.40"), Scanner(0, kx, L"", L"0.40", L"0.40")},
       0,
       L"",
       false},
      {"index outside", {Scanner(0, kx, L"E:", L"0.40", L"0.40")}, 1, L"", false},
      {"index -1", {Scanner(0, kx, L"E:", L"0.40", L"0.40")}, -1, L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReportedInstalledVersion(c.devices, c.index), c.installed) << c.what;
    EXPECT_EQ(HasPackageVersionAlready(c.devices, c.index), c.current) << c.what;
  }
}

std::string Ascii(std::wstring_view text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

TEST(InventoryReport, EveryEntryInOrderWithNullsForWhatIsUnknown) {
  InventoryReport report;
  report.strToolVersion = L"1.0.0.0";
  report.nUpdateMode = 1;
  DEVICEINFO listed = Scanner(1, L"Quorvel KX-410D", L"", L"", L"0.20");
  listed.strNewWifiFwVersion = L"1.5";
  DEVICEINFO driver = Scanner(0, L"Quorvel \"KX\"-310", L"E:", L"0.30", L"0.40");
  driver.bBatteryInfo = 1;
  driver.byBatteryLevel = 3;
  driver.byBatteryMinLevel = 2;
  report.devices = {listed, driver};
  EXPECT_EQ(FormatInventoryReport(report, Ascii),
            "{\n"
            "  \"tool\": \"1.0.0.0\",\n"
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
            "      \"picked\": true\n"
            "    }\n"
            "  ]\n"
            "}\n");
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
    const std::string json = FormatInventoryReport(report, Ascii);
    std::vector<bool> picked;
    for (std::size_t at = 0; (at = json.find("\"picked\": ", at)) != std::string::npos; ++at)
      picked.push_back(json.compare(at + 10, 4, "true") == 0);
    EXPECT_EQ(picked, c.picked) << c.what;
  }
  InventoryReport empty;
  EXPECT_NE(FormatInventoryReport(empty, Ascii).find("\"models\": []"), std::string::npos);
  EXPECT_NE(FormatInventoryReport(empty, Ascii).find("\"scanners\": []"), std::string::npos);
}

}  // namespace
}  // namespace fw
