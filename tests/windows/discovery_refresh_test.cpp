// The whole refresh: the package's model list, driver libraries in the test prefix's
// twain_32, simulated drives, package versions beside the test program, the drivers' answers.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "discovery/driver_discovery.h"
#include "discovery/ready_devices.h"
#include "discovery_fixture.h"
#include "drive_sim.h"
#include "file_failure_sim.h"
#include "journal_watch.h"
#include "discovery/version_file_seam.h"
#include "package/app_folder.h"
#include "scoped_variable.h"
#include "test_paths.h"

namespace fw {

namespace {
// What the seam below does next, once (then it is nothing again).
std::function<void()> g_onNextVersionFileRead;
}  // namespace

// This program's definition of the seam, in place of the product's empty one: runs between
// ReadVersionFile's read of the file and its write into the inventory.
void OnVersionFileRead() {
  std::function<void()> action;
  action.swap(g_onNextVersionFileRead);
  if (action) action();
}

namespace {

using fw_sim::SimDrive;
using fw_sim::SimulatedDrives;
using Calls = std::vector<std::string>;

// "<app folder>Data\FW\<model>\ver.txt" files, removed afterwards (the Data folder too when it
// was made here).
class PackageVersions {
 public:
  PackageVersions() : m_data(GetAppFolder() + L"Data") {
    m_madeData = ::CreateDirectoryW(m_data.c_str(), nullptr) != FALSE;
    ::CreateDirectoryW((m_data + L"\\FW").c_str(), nullptr);
  }
  ~PackageVersions() {
    for (const std::wstring& folder : m_models) test::RemoveTree(folder);
    if (m_madeData) test::RemoveTree(m_data);
  }
  void Add(const std::wstring& model, const std::string& content) {
    const std::wstring folder = m_data + L"\\FW\\" + model;
    ::CreateDirectoryW(folder.c_str(), nullptr);
    test::WriteBytes(folder + L"\\ver.txt", content);
    m_models.push_back(folder);
  }

 private:
  std::wstring m_data;
  bool m_madeData = false;
  std::vector<std::wstring> m_models;
};

SimDrive ScannerDrive(wchar_t letter, const char* product) {
  SimDrive drive;
  drive.letter = letter;
  drive.type = DRIVE_REMOVABLE;
  drive.vendor = "QUORVEL ";
  drive.product = product;
  return drive;
}

class RefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearDevices();
    SimulatedDrives::Instance().Clear();
  }
  void TearDown() override {
    ClearDevices();
    SimulatedDrives::Instance().Clear();
  }
  const std::wstring m_listPath = test::SampleDataFolder() + L"\\Additional.ini";
};

TEST_F(RefreshTest, ListEntriesThenDriverEntriesCompletedByDrivesVersionsAndDrivers) {
  test::TwainFolder twain;
  const std::wstring kx310 = twain.Folder(L"quorvel_refresh_kx310");
  const std::wstring kx410 = twain.Folder(L"quorvel_refresh_kx410d");
  ASSERT_TRUE(test::CopyTestDriver(L"kx310_storage", kx310 + L"\\kx310.dll"));
  test::WriteDriverScenario(kx310, "version=0.38\r\nbattery_available=1\r\nbattery=9,2,1\r\n");
  ASSERT_TRUE(test::CopyTestDriver(L"kx410d_storage", kx410 + L"\\kx410d.dll"));  // no GeneralOperation
  test::WriteDriverScenario(kx410, "version=1.10\r\n");
  SimulatedDrives::Instance().Add(ScannerDrive(L'E', "KX-310          "));
  PackageVersions versions;
  versions.Add(L"Quorvel KX-310", "0.40\r\n 2.01 \r\n");
  versions.Add(L"Quorvel KX-410D", "1.9");

  ASSERT_EQ(RefreshDevices(m_listPath), 0);
  EXPECT_FALSE(g_bRefreshing);
  const std::vector<DEVICEINFO> devices = g_arrDevices.GetAll();
  ASSERT_GE(devices.size(), 6u);
  const std::vector<std::wstring> listed = {L"Quorvel KX-310", L"Quorvel KX-410D", L"Quorvel LX-310",
                                            L"Quorvel LX-410D"};
  for (size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(devices[i].strModel, listed[i]);
    EXPECT_EQ(devices[i].strCompany, L"Quorvel Inc.");
    EXPECT_EQ(devices[i].bStorageMode, 1);
    EXPECT_EQ(devices[i].strFwVersion, L"");  // list entries are never asked
  }
  // The list entry of the matched model: drive and package versions.
  EXPECT_EQ(devices[0].strDrive, L"E:");
  EXPECT_EQ(devices[0].strNewFwVersion, L"0.40");
  EXPECT_EQ(devices[0].strNewWifiFwVersion, L"2.01");
  EXPECT_EQ(devices[1].strDrive, L"");
  EXPECT_EQ(devices[1].strNewFwVersion, L"1.9");
  EXPECT_EQ(devices[1].strNewWifiFwVersion, L"");  // no second line
  EXPECT_EQ(devices[2].strNewFwVersion, L"");      // no model folder

  // Driver entries after the list (other libraries of the prefix may stand among them).
  const DEVICEINFO* kx310Driver = nullptr;
  const DEVICEINFO* kx410Driver = nullptr;
  for (size_t i = listed.size(); i < devices.size(); ++i) {
    EXPECT_EQ(devices[i].bStorageMode, 0);
    if (devices[i].strDriverPath == kx310 + L"\\kx310.dll") kx310Driver = &devices[i];
    if (devices[i].strDriverPath == kx410 + L"\\kx410d.dll") kx410Driver = &devices[i];
  }
  ASSERT_TRUE(kx310Driver && kx410Driver);
  EXPECT_EQ(kx310Driver->strDrive, L"E:");
  EXPECT_EQ(kx310Driver->strFwVersion, L"0.38");
  EXPECT_EQ(kx310Driver->bBatteryInfo, 1);
  EXPECT_EQ(kx310Driver->byBatteryByte0, 9);
  EXPECT_EQ(kx310Driver->byBatteryLevel, 2);
  EXPECT_EQ(kx310Driver->byBatteryMinLevel, 1);
  EXPECT_EQ(kx310Driver->strNewFwVersion, L"0.40");
  EXPECT_EQ(test::DriverCalls(kx310),
            (Calls{"load", "InitializeDriver", "InitializeScanner", "GetScannerAbilityEx",
                   "GeneralOperation 1 90 6 1 in=0", "GeneralOperation 1 91 6 4 in=0", "TerminateDriver", "unload"}));
  // No drive: the library is never loaded, and the fields stay empty.
  EXPECT_EQ(kx410Driver->strDrive, L"");
  EXPECT_EQ(kx410Driver->strFwVersion, L"");
  EXPECT_EQ(kx410Driver->strNewFwVersion, L"1.9");
  EXPECT_TRUE(test::DriverCalls(kx410).empty());

  // The guided run's pick: the list entry with a drive and a package version comes first.
  EXPECT_EQ(FindFirstReadyDevice(), 0);
  EXPECT_GE(CountReadyDevices(), 2);

  // Without clearing, a second refresh appends everything again.
  const int before = g_arrDevices.GetSize();
  ASSERT_EQ(RefreshDevices(m_listPath), 0);
  EXPECT_EQ(g_arrDevices.GetSize(), 2 * before);
}

TEST_F(RefreshTest, DriverAnswersAndFailures) {
  struct Case {
    const char* name;
    const wchar_t* variant;
    std::string scenario;
    std::wstring version;
    int batteryInfo;
    int level;
    Calls calls;
  };
  const std::vector<Case> cases = {
      {"no battery state",
       L"kx310_storage",
       "version=0.40\r\nbattery_available=0\r\n",
       L"0.40",
       0,
       0,
       {"load", "InitializeDriver", "InitializeScanner", "GetScannerAbilityEx", "GeneralOperation 1 90 6 1 in=0",
        "TerminateDriver", "unload"}},
      {"InitializeDriver fails",
       L"kx310_storage",
       "initialize_driver=0\r\n",
       L"",
       0,
       0,
       {"load", "InitializeDriver", "unload"}},
      {"InitializeScanner fails",
       L"kx310_storage",
       "initialize_scanner=0\r\n",
       L"",
       0,
       0,
       {"load", "InitializeDriver", "InitializeScanner", "TerminateDriver", "unload"}},
      {"battery query fails",
       L"kx310_storage",
       "version=0.41\r\nfail_codes=91\r\n",
       L"0.41",
       1,
       0,
       {"load", "InitializeDriver", "InitializeScanner", "GetScannerAbilityEx", "GeneralOperation 1 90 6 1 in=0",
        "GeneralOperation 1 91 6 4 in=0", "TerminateDriver", "unload"}},
      {"version text as long as the buffer allows",
       L"kx310_storage",
       "version=" + std::string(200, '7') + "\r\n",
       std::wstring(111, L'7'),
       1,
       3,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearDevices();
    test::TwainFolder twain;
    const std::wstring folder = twain.Folder(L"quorvel_answers");
    ASSERT_TRUE(test::CopyTestDriver(c.variant, folder + L"\\driver.dll"));
    test::WriteDriverScenario(folder, c.scenario);
    DEVICEINFO entry;
    entry.strDriverPath = folder + L"\\driver.dll";
    entry.strModel = L"Quorvel KX-310";
    entry.strDrive = L"E:";
    entry.strFwVersion = L"stale";
    entry.bBatteryInfo = 5;
    entry.byBatteryLevel = 5;
    g_arrDevices.Add(entry);
    QueryDrivers();
    const DEVICEINFO after = g_arrDevices.GetAt(0);
    EXPECT_EQ(after.strFwVersion, c.version);
    EXPECT_EQ(after.bBatteryInfo, c.batteryInfo);
    EXPECT_EQ(after.byBatteryLevel, c.level);
    if (!c.calls.empty()) EXPECT_EQ(test::DriverCalls(folder), c.calls);
  }
}

TEST_F(RefreshTest, DriverQueryResetsAndSkipsWhatItMust) {
  DEVICEINFO listed;
  listed.bStorageMode = 1;
  listed.strDrive = L"E:";
  listed.strFwVersion = L"kept";  // list entries are left untouched
  DEVICEINFO noDrive;
  noDrive.strDriverPath = L"C:\\nowhere\\driver.dll";
  noDrive.strFwVersion = L"stale";
  noDrive.byBatteryLevel = 3;
  DEVICEINFO unloadable = noDrive;
  unloadable.strDrive = L"E:";
  g_arrDevices.Add(listed);
  g_arrDevices.Add(noDrive);
  g_arrDevices.Add(unloadable);
  const test::JournalWatch journal;
  QueryDrivers();
  EXPECT_EQ(g_arrDevices.GetAt(0).strFwVersion, L"kept");
  for (int i : {1, 2}) {
    EXPECT_EQ(g_arrDevices.GetAt(i).strFwVersion, L"") << i;
    EXPECT_EQ(g_arrDevices.GetAt(i).byBatteryLevel, 0) << i;
  }
  // The present scanner's driver that does not load is journaled with the loader's error; the
  // entry without a drive was never loaded, so it gives no second line.
  const std::string line = "\tsource=discovery\twhat=load the driver \"C:\\nowhere\\driver.dll\"\terror=126 ";
  EXPECT_TRUE(journal.HasLineWith({"\tfailure\t", line})) << journal.Added();
  const std::string added = journal.Added();
  EXPECT_EQ(added.find("load the driver"), added.rfind("load the driver")) << added;
}

TEST_F(RefreshTest, ReadVersionFileRules) {
  test::ScratchFolder folder(L"fw_ver_txt");
  DEVICEINFO device;
  device.strNewFwVersion = L"old";
  device.strNewWifiFwVersion = L"old";
  g_arrDevices.Add(device);
  EXPECT_EQ(ReadVersionFile(folder.Sub(L"missing.txt"), 0), 0);
  EXPECT_EQ(g_arrDevices.GetAt(0).strNewFwVersion, L"old");
  test::WriteBytes(folder.Sub(L"ver.txt"), "\t0.40  \n1.05\r\nthird line\n");
  EXPECT_EQ(ReadVersionFile(folder.Sub(L"ver.txt"), 0), 1);
  EXPECT_EQ(g_arrDevices.GetAt(0).strNewFwVersion, L"0.40");
  EXPECT_EQ(g_arrDevices.GetAt(0).strNewWifiFwVersion, L"1.05");
  test::WriteBytes(folder.Sub(L"empty.txt"), "");
  EXPECT_EQ(ReadVersionFile(folder.Sub(L"empty.txt"), 0), 1);
  EXPECT_EQ(g_arrDevices.GetAt(0).strNewFwVersion, L"");
  EXPECT_EQ(g_arrDevices.GetAt(0).strNewWifiFwVersion, L"");
  // A folder of that name exists but cannot be read as a file: both texts empty, result 1, and
  // the journal says why.
  g_arrDevices.ForEach([&](DEVICEINFO& entry) { entry = device; });
  const std::wstring asFolder = folder.MakeSub(L"ver_folder.txt");
  {
    const test::JournalWatch journal;
    EXPECT_EQ(ReadVersionFile(asFolder, 0), 1);
    EXPECT_EQ(g_arrDevices.GetAt(0).strNewFwVersion, L"");
    EXPECT_TRUE(journal.HasLineWith(
        {"\tsource=discovery\twhat=open the package's version file \"", "ver_folder.txt\"\terror=5 "}))
        << journal.Added();
  }
}

// A version file that opens but whose read fails (the file-system seam fails the read): both
// texts empty, and a journal line with the read's own error. The files read well give none.
TEST_F(RefreshTest, AVersionFileWhoseReadFailsIsJournaled) {
  test::ScratchFolder folder(L"fw_ver_read");
  const std::wstring path = folder.Sub(L"ver.txt");
  test::WriteBytes(path, "0.40\r\n1.05\r\n");
  DEVICEINFO device;
  device.strNewFwVersion = L"old";
  g_arrDevices.Add(device);
  std::uint64_t readCall = 0;
  {
    const test::JournalWatch journal;
    fw_sim::ScopedFileFailure record(0, 0);
    ASSERT_EQ(ReadVersionFile(path, 0), 1);
    const std::vector<fw_sim::RecordedFileCall> calls = record.Recorded();
    for (size_t i = 0; i < calls.size() && !readCall; ++i)
      if (calls[i].call == FileSystemCall::kReadFile) readCall = i + 1;
    EXPECT_EQ(g_arrDevices.GetAt(0).strNewFwVersion, L"0.40");
    EXPECT_EQ(journal.Added(), "");
  }
  ASSERT_NE(readCall, 0u) << "the version file is read through the seam";
  const test::JournalWatch journal;
  {
    fw_sim::ScopedFileFailure inject(readCall, ERROR_READ_FAULT);
    EXPECT_EQ(ReadVersionFile(path, 0), 1);
    EXPECT_TRUE(inject.Injected());
  }
  EXPECT_EQ(g_arrDevices.GetAt(0).strNewFwVersion, L"");
  EXPECT_EQ(g_arrDevices.GetAt(0).strNewWifiFwVersion, L"");
  EXPECT_TRUE(journal.HasLineWith({"\tsource=discovery\twhat=read the package's version file \"", "\terror=30 "}))
      << journal.Added();
}

// The inventory cleared and refilled while a version file is read: what was read belongs to
// the record that is gone, and lands nowhere (the entry now at its index is another scanner).
TEST_F(RefreshTest, VersionsReadBeforeAClearNeverLandInTheRefilledInventory) {
  test::ScratchFolder folder(L"fw_ver_race");
  test::WriteBytes(folder.Sub(L"ver.txt"), "9.99\r\n7.77\r\n");
  PackageVersions versions;
  versions.Add(L"Quorvel KX-310", "0.40\r\n2.01\r\n");
  DEVICEINFO read;
  read.strModel = L"Quorvel KX-310";
  DEVICEINFO other;
  other.strModel = L"Quorvel LX-410D";
  other.strNewFwVersion = L"own";
  other.strNewWifiFwVersion = L"own wifi";
  const auto clearAndRefill = [&] {
    ClearDevices();
    g_arrDevices.Add(other);
  };
  struct Case {
    const char* name;
    std::function<void()> read;
  };
  const Case cases[] = {
      {"ReadVersionFile", [&] { EXPECT_EQ(ReadVersionFile(folder.Sub(L"ver.txt"), 0), 1); }},
      {"ReadVersionFile with the generation of the read",
       [&] {
         const std::uint64_t generation = g_arrDevices.GetGeneration();
         EXPECT_EQ(ReadVersionFile(folder.Sub(L"ver.txt"), 0, generation), 1);
       }},
      {"LoadPackageVersions", [&] { LoadPackageVersions(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearDevices();
    g_arrDevices.Add(read);
    g_onNextVersionFileRead = clearAndRefill;
    c.read();
    EXPECT_FALSE(g_onNextVersionFileRead);  // the window was reached
    ASSERT_EQ(g_arrDevices.GetSize(), 1);
    EXPECT_EQ(g_arrDevices.GetAt(0).strModel, L"Quorvel LX-410D");
    EXPECT_EQ(g_arrDevices.GetAt(0).strNewFwVersion, L"own");
    EXPECT_EQ(g_arrDevices.GetAt(0).strNewWifiFwVersion, L"own wifi");
  }
  // Without a clear in the window the same reads land.
  ClearDevices();
  g_arrDevices.Add(read);
  LoadPackageVersions();
  EXPECT_EQ(g_arrDevices.GetAt(0).strNewFwVersion, L"0.40");
  EXPECT_EQ(ReadVersionFile(folder.Sub(L"ver.txt"), 0), 1);
  EXPECT_EQ(g_arrDevices.GetAt(0).strNewWifiFwVersion, L"7.77");
}

// A refresh that finds another one under way does nothing and says -1; the first one then
// ends normally and clears the flag.
TEST_F(RefreshTest, SecondRefreshWhileOneRunsIsRefused) {
  test::TwainFolder twain;
  const std::wstring folder = twain.Folder(L"quorvel_hold");
  ASSERT_TRUE(test::CopyTestDriver(L"kx310_storage", folder + L"\\kx310.dll"));
  test::WriteDriverScenario(folder, "hold=1\r\n");
  SimulatedDrives::Instance().Add(ScannerDrive(L'E', "KX-310"));
  HANDLE entered = ::CreateEventW(nullptr, TRUE, FALSE, L"fw_test_driver_entered");
  HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, L"fw_test_driver_release");
  ASSERT_TRUE(entered && release);

  int firstResult = 99;
  std::thread first([&] { firstResult = RefreshDevices(m_listPath); });
  const bool inDriver = ::WaitForSingleObject(entered, 120000) == WAIT_OBJECT_0;
  EXPECT_TRUE(inDriver);
  const int size = g_arrDevices.GetSize();
  EXPECT_TRUE(g_bRefreshing);
  EXPECT_EQ(RefreshDevices(m_listPath), -1);
  EXPECT_EQ(g_arrDevices.GetSize(), size);
  // The windows can read the inventory while a driver call is under way.
  EXPECT_EQ(g_arrDevices.GetAt(0).strModel, L"Quorvel KX-310");
  ::SetEvent(release);
  first.join();
  ::CloseHandle(entered);
  ::CloseHandle(release);
  EXPECT_EQ(firstResult, 0);
  EXPECT_FALSE(g_bRefreshing);
  EXPECT_EQ(RefreshDevices(m_listPath), 0);
  EXPECT_EQ(g_arrDevices.GetSize(), 2 * size);
}

// %windir% is the user's: HKCU\Environment puts it into every process the user starts, elevated
// ones too. A driver library planted below a windir of the user's choosing is never listed nor
// loaded, though a scanner of its model is there; the genuine driver folder still is.
TEST_F(RefreshTest, TheDriverFolderIsTheSystemsWhateverWindirSays) {
  test::ScratchFolder user(L"planted-windir");
  const std::wstring planted = user.MakeSub(L"twain_32") + L"\\x";
  ASSERT_TRUE(::CreateDirectoryW(planted.c_str(), nullptr));
  ASSERT_TRUE(test::CopyTestDriver(L"kx410d_storage", planted + L"\\planted.dll"));
  test::WriteDriverScenario(planted, "version=9.99\r\n");
  test::TwainFolder twain;
  const std::wstring genuine = twain.Folder(L"quorvel_roots");
  ASSERT_TRUE(test::CopyTestDriver(L"kx310_storage", genuine + L"\\kx310.dll"));
  test::WriteDriverScenario(genuine, "version=0.38\r\n");
  SimulatedDrives::Instance().Add(ScannerDrive(L'E', "KX-310          "));
  SimulatedDrives::Instance().Add(ScannerDrive(L'F', "KX-410D         "));

  wchar_t windows[MAX_PATH] = {};
  ASSERT_GT(::GetSystemWindowsDirectoryW(windows, MAX_PATH), 0u);
  const test::ScopedVariable windir(L"windir", user.Path().c_str());
  const test::ScopedVariable systemRoot(L"SystemRoot", user.Path().c_str());
  EXPECT_EQ(DriverFolder(), std::wstring(windows) + L"\\twain_32");
  ASSERT_EQ(RefreshDevices(m_listPath), 0);
  bool genuineFound = false;
  for (const DEVICEINFO& d : g_arrDevices.GetAll()) {
    EXPECT_EQ(d.strDriverPath.rfind(user.Path(), 0), std::wstring::npos) << d.strDriverPath.c_str();
    genuineFound = genuineFound || (d.strDriverPath == genuine + L"\\kx310.dll" && d.strFwVersion == L"0.38");
  }
  EXPECT_TRUE(genuineFound);
  EXPECT_TRUE(test::DriverCalls(planted).empty()) << "the planted library was loaded";
}

TEST_F(RefreshTest, WithoutTheListPathOnlyDriversCount) {
  ASSERT_EQ(RefreshDevices(L""), 0);  // the two service windows
  for (const DEVICEINFO& d : g_arrDevices.GetAll()) EXPECT_EQ(d.bStorageMode, 0);
  EXPECT_EQ(DriverFolder().substr(DriverFolder().size() - 9), L"\\twain_32");
}

}  // namespace
}  // namespace fw
