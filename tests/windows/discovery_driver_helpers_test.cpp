// Drivers that load helper libraries of their own folder by bare name: the helper_user test
// driver under the test prefix's twain_32, with a canary of the helper's name planted beside
// this program and in the current folder, where the library search must never look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>

#include "discovery/dll_search.h"
#include "discovery/driver_library.h"
#include "discovery_fixture.h"
#include "drive_sim.h"

namespace fw {
namespace {

using Calls = std::vector<std::string>;

constexpr const wchar_t* kHelperName = L"qvhelper.dll";
constexpr const wchar_t* kCanaryMarker = L"qvhelper_canary_loaded.txt";

std::wstring TestDriversFolder() { return test::EnvironmentValue(L"FW_TEST_DRIVERS"); }

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The canary helper planted beside this program and in the current folder (the two places a
// loader without the confined search looks first), removed afterwards.
class PlantedCanaries {
 public:
  PlantedCanaries() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring program = path;
    m_folders.push_back(program.substr(0, program.find_last_of(L'\\')));
    ::GetCurrentDirectoryW(MAX_PATH, path);
    std::wstring current = path;
    if (!current.empty() && current.back() == L'\\') current.pop_back();
    if (Lower(Narrow(current)) != Lower(Narrow(m_folders[0]))) m_folders.push_back(current);
    for (const std::wstring& folder : m_folders) {
      ::DeleteFileW((folder + L"\\" + kCanaryMarker).c_str());
      EXPECT_TRUE(::CopyFileW((TestDriversFolder() + L"\\canary\\" + kHelperName).c_str(),
                              (folder + L"\\" + kHelperName).c_str(), FALSE))
          << Narrow(folder);
    }
  }
  ~PlantedCanaries() {
    for (const std::wstring& folder : m_folders) {
      ::DeleteFileW((folder + L"\\" + kHelperName).c_str());
      ::DeleteFileW((folder + L"\\" + kCanaryMarker).c_str());
    }
  }
  PlantedCanaries(const PlantedCanaries&) = delete;
  PlantedCanaries& operator=(const PlantedCanaries&) = delete;
  // Every place where a canary has been loaded.
  std::vector<std::string> Loaded() const {
    std::vector<std::string> loaded;
    for (const std::wstring& folder : m_folders)
      if (::GetFileAttributesW((folder + L"\\" + kCanaryMarker).c_str()) != INVALID_FILE_ATTRIBUTES)
        loaded.push_back(Narrow(folder));
    return loaded;
  }

 private:
  std::vector<std::wstring> m_folders;
};

// A bare-name load of the helper, as the driver makes it, from this program: true when some
// library of that name was found.
bool HelperFoundByBareName() {
  HMODULE helper = ::LoadLibraryW(kHelperName);
  if (!helper) return false;
  ::FreeLibrary(helper);
  return true;
}

class DriverHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library search FW.exe sets first thing at start.
    ASSERT_EQ(ConfineDllSearch(), DllSearchSetting::kConfined);
    ClearDevices();
    fw_sim::SimulatedDrives::Instance().Clear();
  }
  void TearDown() override {
    ClearDevices();
    fw_sim::SimulatedDrives::Instance().Clear();
  }
  // helper_user as <folder>\lx310.dll, with its helper beside it when `withHelper`.
  static std::wstring InstallDriver(const std::wstring& folder, bool withHelper) {
    const std::wstring driver = folder + L"\\lx310.dll";
    EXPECT_TRUE(test::CopyTestDriver(L"helper_user", driver));
    if (withHelper)
      EXPECT_TRUE(::CopyFileW((TestDriversFolder() + L"\\" + kHelperName).c_str(),
                              (folder + L"\\" + kHelperName).c_str(), FALSE));
    test::WriteDriverScenario(folder, "version=0.52\r\n");
    return driver;
  }
  static void AddScannerDrive() {
    fw_sim::SimDrive drive;
    drive.letter = L'F';
    drive.type = DRIVE_REMOVABLE;
    drive.vendor = "QUORVEL ";
    drive.product = "LX-310";
    fw_sim::SimulatedDrives::Instance().Add(drive);
  }
};

const DEVICEINFO* EntryOf(const std::vector<DEVICEINFO>& devices, const std::wstring& driver) {
  for (const DEVICEINFO& device : devices)
    if (device.strDriverPath == driver) return &device;
  return nullptr;
}

TEST_F(DriverHelperTest, ScannerBehindADriverWithAHelperIsFoundAndTheCanaryNeverLoads) {
  PlantedCanaries canaries;
  test::TwainFolder twain;
  const std::wstring folder = twain.Folder(L"quorvel_helper_driver");
  const std::wstring driver = InstallDriver(folder, true);
  AddScannerDrive();

  ASSERT_EQ(RefreshDevices(L""), 0);
  const std::vector<DEVICEINFO> devices = g_arrDevices.GetAll();
  const DEVICEINFO* entry = EntryOf(devices, driver);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->strModel, L"Quorvel LX-310");
  EXPECT_EQ(entry->strDrive, L"F:");
  EXPECT_EQ(entry->strFwVersion, L"0.52");  // the driver initialised: its helper was found
  Calls calls = test::DriverCalls(folder);
  ASSERT_GE(calls.size(), 3u);
  calls[2] = Lower(calls[2]);
  EXPECT_EQ(calls, (Calls{"load", "InitializeDriver", Lower("helper " + Narrow(folder) + "\\qvhelper.dll"),
                          "InitializeScanner", "GetScannerAbilityEx", "GeneralOperation 1 90 6 1 in=0",
                          "GeneralOperation 1 91 6 4 in=0", "TerminateDriver", "unload"}));
  EXPECT_EQ(canaries.Loaded(), std::vector<std::string>{});
  // The driver's folder left the search with the driver: a bare name finds nothing now.
  EXPECT_EQ(::GetModuleHandleW(kHelperName), nullptr);
  EXPECT_FALSE(HelperFoundByBareName());
  EXPECT_EQ(canaries.Loaded(), std::vector<std::string>{});
}

// Without its helper the driver fails its initialisation (the scanner gets no version), and
// the canary of the same name beside the program is still not taken in its place.
TEST_F(DriverHelperTest, MissingHelperFailsTheDriverAndIsNotReplacedByTheCanary) {
  PlantedCanaries canaries;
  test::TwainFolder twain;
  const std::wstring folder = twain.Folder(L"quorvel_helper_missing");
  const std::wstring driver = InstallDriver(folder, false);
  AddScannerDrive();

  ASSERT_EQ(RefreshDevices(L""), 0);
  const std::vector<DEVICEINFO> devices = g_arrDevices.GetAll();
  const DEVICEINFO* entry = EntryOf(devices, driver);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->strDrive, L"F:");
  EXPECT_EQ(entry->strFwVersion, L"");
  EXPECT_EQ(test::DriverCalls(folder), (Calls{"load", "InitializeDriver", "helper missing", "unload"}));
  EXPECT_EQ(canaries.Loaded(), std::vector<std::string>{});
}

// A system without the loader update has no AddDllDirectory: the driver's folder then takes
// the process's one SetDllDirectoryW place while the driver is loaded, and gives it back.
TEST_F(DriverHelperTest, WithoutTheLoaderUpdateTheFolderTakesTheDllDirectoryPlace) {
  PlantedCanaries canaries;
  test::TwainFolder twain;
  const std::wstring folder = twain.Folder(L"quorvel_helper_legacy");
  const std::wstring driver = InstallDriver(folder, true);
  const DllSearchFunctions legacy{};  // none of the functions of the update
  {
    CDriverLibrary library;
    ASSERT_FALSE(library.Load(driver, legacy).Failed());
    const DriverQueryResult answer = RunDriverQueryCycle(library.Exports());
    EXPECT_EQ(answer.strFwVersion, "0.52");
    wchar_t directory[MAX_PATH] = {};
    ::GetDllDirectoryW(MAX_PATH, directory);
    EXPECT_EQ(std::wstring(directory), folder);
    // A second driver of another folder meanwhile gets no place; one of the same folder shares it.
    CDllSearchFolder other(twain.Path(), legacy);
    EXPECT_FALSE(other.IsAdded());
    CDllSearchFolder same(folder, legacy);
    EXPECT_TRUE(same.IsAdded());
  }
  wchar_t directory[MAX_PATH] = {L'x', 0};
  ::GetDllDirectoryW(MAX_PATH, directory);
  EXPECT_EQ(std::wstring(directory), L"");
  Calls calls = test::DriverCalls(folder);
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(Lower(calls[2]), Lower("helper " + Narrow(folder) + "\\qvhelper.dll"));
  EXPECT_FALSE(HelperFoundByBareName());
  EXPECT_EQ(canaries.Loaded(), std::vector<std::string>{});
}

// What ConfineDllSearch asks of the loader, with and without the update.
DWORD g_lastFlags = 0;
BOOL g_answer = TRUE;
BOOL WINAPI RecordSetDefaultDllDirectories(DWORD flags) {
  g_lastFlags = flags;
  if (!g_answer) ::SetLastError(ERROR_INVALID_PARAMETER);
  return g_answer;
}
BOOL WINAPI RecordSetSearchPathMode(DWORD flags) {
  g_lastFlags = flags;
  if (!g_answer) ::SetLastError(ERROR_ACCESS_DENIED);
  return g_answer;
}

TEST(DllSearch, StartUpSettingWithAndWithoutTheLoaderUpdate) {
  struct Case {
    const char* name;
    DllSearchFunctions functions;
    BOOL answer;
    DllSearchSetting setting;
    DWORD flags;
  };
  DllSearchFunctions updated;
  updated.pSetDefaultDllDirectories = &RecordSetDefaultDllDirectories;
  updated.pSetSearchPathMode = &RecordSetSearchPathMode;
  DllSearchFunctions legacy;
  legacy.pSetSearchPathMode = &RecordSetSearchPathMode;
  const Case cases[] = {
      // The system folder and the added folders only: never the application folder.
      {"loader update", updated, TRUE, DllSearchSetting::kConfined,
       LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_USER_DIRS},
      {"loader update refuses", updated, FALSE, DllSearchSetting::kFailed,
       LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_USER_DIRS},
      {"no update: safe search mode for the process", legacy, TRUE, DllSearchSetting::kLegacyFallback,
       BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT},
      {"no update, safe search mode refused", legacy, FALSE, DllSearchSetting::kFailed,
       BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT},
      {"no SetSearchPathMode either", DllSearchFunctions{}, TRUE, DllSearchSetting::kLegacyFallback, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_lastFlags = 0;
    g_answer = c.answer;
    DWORD refusal = 0;
    EXPECT_EQ(ConfineDllSearch(c.functions, &refusal), c.setting);
    EXPECT_EQ(g_lastFlags, c.flags);
    // The refused call's own error, for the start-up's journal line.
    const DWORD expectedError = c.setting != DllSearchSetting::kFailed  ? 0
                                : c.functions.pSetDefaultDllDirectories ? ERROR_INVALID_PARAMETER
                                                                        : ERROR_ACCESS_DENIED;
    EXPECT_EQ(refusal, expectedError);
  }
  // The empty DLL directory of the fallback (the current folder out of the search).
  wchar_t directory[MAX_PATH] = {L'x', 0};
  ::GetDllDirectoryW(MAX_PATH, directory);
  EXPECT_EQ(std::wstring(directory), L"");
  // This system has the update's functions, found at run time.
  EXPECT_TRUE(DllSearchFunctions::OfThisSystem().pSetDefaultDllDirectories);
  EXPECT_TRUE(DllSearchFunctions::OfThisSystem().CanAddFolders());
}

TEST(DllSearch, FolderOfPath) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"C:\\Windows\\twain_32\\vendor\\driver.dll", L"C:\\Windows\\twain_32\\vendor"},
      {L"C:\\driver.dll", L"C:\\"},
      {L"driver.dll", L""},
      {L"\\driver.dll", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderOfPath(c.first), c.second) << Narrow(c.first);
}

}  // namespace
}  // namespace fw
