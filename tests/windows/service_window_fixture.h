// The world of the service window tests: test scanner drivers in the prefix's driver folder,
// simulated drives for them, package versions beside the test binary, and a catalogue that
// holds the windows' texts in the system language's section.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/window_failure_journal.h"
#include "catalogue/catalogue.h"
#include "catalogue/language_map.h"
#include "catalogue_state.h"
#include "discovery/device_info.h"
#include "discovery_fixture.h"
#include "drive_sim.h"
#include "model_folder.h"
#include "window_pump.h"
#include "package/app_folder.h"
#include "ui/resources/resource.h"
#include "win/win_app.h"
#include "win/window_failure.h"

namespace fw::test {

// Texts of the test catalogue: every key the two windows read.
struct CatalogueKey {
  const wchar_t* key;
  const wchar_t* text;
};
inline constexpr CatalogueKey kWindowTexts[] = {
    {L"IDS1", L"Service Tool"},         {L"IDS2", L"Quit now"},
    {L"IDS3", L"Look again"},           {L"IDS4", L"Update the FW"},
    {L"MSG1", L"Update this scanner?"}, {L"MSG2", L"Update done."},
    {L"MSG3", L"Update failed."},       {L"MSG4", L"No scanner found."},
};

inline std::wstring WindowText(const wchar_t* key) {
  for (const CatalogueKey& entry : kWindowTexts)
    if (std::wstring(entry.key) == key) return entry.text;
  return {};
}

class ServiceWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::ClearDevices();
    WriteCatalogue();
  }
  void TearDown() override {
    for (wchar_t letter : m_letters) fw_sim::SimulatedDrives::Instance().Remove(letter);
    ::DeleteFileW(CataloguePath().c_str());
    fw::ClearDevices();
  }

  static std::wstring CataloguePath() { return fw::GetAppFolder() + L"Data\\info.ini"; }

  // UTF-16LE with its byte-order mark, as the package's catalogue: every key the windows read,
  // or only `keys` (the shipped catalogue holds IDS1 and none of the others).
  void WriteCatalogue() { WriteCatalogue(std::vector<CatalogueKey>(std::begin(kWindowTexts), std::end(kWindowTexts))); }
  void WriteCatalogue(const std::vector<CatalogueKey>& keys) {
    ::CreateDirectoryW((fw::GetAppFolder() + L"Data").c_str(), nullptr);
    std::wstring text = L"\xFEFF[" + std::to_wstring(fw::MapLanguageToSection(::GetSystemDefaultLangID())) + L"]\r\n";
    for (const CatalogueKey& entry : keys) text += std::wstring(entry.key) + L" = " + entry.text + L"\r\n";
    const char* bytes = reinterpret_cast<const char*>(text.data());
    WriteBytes(CataloguePath(), std::string(bytes, bytes + text.size() * sizeof(wchar_t)));
  }

  // A test driver of `variant` in its own folder of the driver folder, answering `scenario`.
  std::wstring AddDriver(const std::wstring& folderName, const wchar_t* variant, const std::string& scenario) {
    const std::wstring folder = m_twain.Folder(folderName);
    EXPECT_TRUE(CopyTestDriver(variant, folder + L"\\" + variant + L".dll"));
    WriteDriverScenario(folder, scenario);
    return folder;
  }

  void AddDrive(wchar_t letter, const char* product, UINT type = DRIVE_REMOVABLE) {
    fw_sim::SimDrive drive;
    drive.letter = letter;
    drive.type = type;
    drive.vendor = "Quorvel";
    drive.product = product;
    fw_sim::SimulatedDrives::Instance().Add(drive);
    m_letters.push_back(letter);
  }
  void RemoveDrive(wchar_t letter) { fw_sim::SimulatedDrives::Instance().Remove(letter); }

  // "<app>Data\FW\<model>\ver.txt" with the package's versions.
  void AddPackageVersion(const std::wstring& model, const std::string& verTxt) {
    m_models.push_back(std::make_unique<fw::update_test::ModelFolder>(model));
    m_models.back()->Add(L"ver.txt", std::vector<std::uint8_t>(verTxt.begin(), verTxt.end()));
  }
  fw::update_test::ModelFolder& LastModel() { return *m_models.back(); }

  static int Count(const std::vector<std::string>& calls, const std::string& line) {
    int count = 0;
    for (const std::string& call : calls) count += call.rfind(line, 0) == 0;
    return count;
  }

  ScopedCatalogueState m_catalogueState;  // the windows load the catalogue beside the binary
  fw::CWinApp m_app;                      // the windows name it as the boxes' caption
  TwainFolder m_twain;
  std::vector<wchar_t> m_letters;
  std::vector<std::unique_ptr<fw::update_test::ModelFolder>> m_models;
};

constexpr char kPrepareUpdate[] = "GeneralOperation 2 16426";

// A service window's test with window failures journaled, as the product does.
class JournaledServiceWindowTest : public ServiceWindowTest {
 protected:
  void SetUp() override {
    ServiceWindowTest::SetUp();
    fw::InstallWindowFailureJournal();
  }
  void TearDown() override {
    fw::InstallWindowFailureReporter(nullptr);
    ServiceWindowTest::TearDown();
  }
};

// The device list window's buttons: all enabled once no worker (refresh or update) runs.
inline bool DeviceListButtonsEnabled(HWND dialog) {
  for (int id : {IDOK, IDC_REFRESH, IDC_UPDATE_FW})
    if (!::IsWindowEnabled(::GetDlgItem(dialog, id))) return false;
  return true;
}

// The device list's refresh runs on a worker: the list is filled, and the buttons enabled, when it
// has ended.
inline void WaitForDeviceListRefresh(HWND dialog) {
  EXPECT_TRUE(PumpUntil([dialog] { return DeviceListButtonsEnabled(dialog); }, 30000)) << "the refresh never ended";
}

}  // namespace fw::test
