// The unattended modes of FW_sim.exe, the product built with the simulated device port, against
// the scanner simulator: "-quorvel -quiet" (one exit code per outcome), a shipped updater started
// with "-quiet" (it ends with its copy's code), and "-report FILE". A watcher lists the top-level
// windows of each run's process tree every 100 ms throughout, and any window fails the test.
//
// The reports are left in quiet-reports\ beside this binary, where the host checks them against
// the report's JSON Schema (check_inventory_reports.py).
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../windows/driver_hold.h"
#include "../windows/extraction_folders.h"
#include "../windows/journal_watch.h"
#include "../windows/scoped_registry_value.h"
#include "../windows/scoped_variable.h"
#include "../windows/test_files.h"
#include "process.h"
#include "product_files.h"
#include "simulated_scanners.h"
#include "unattended_run.h"
#include "window_watcher.h"

namespace {

constexpr DWORD kRunTimeoutMs = 300000;  // watchdog of one run (seconds natively; minutes emulated)
constexpr char kModelListWithoutKx310[] =
    "[scanner]\r\nitem0 = Quorvel Inc., Quorvel KX-410D\r\nitem1 = Quorvel Inc., Quorvel LX-310\r\n\r\n"
    "[attribute]\r\nUpdateMode = 1\r\n";

using fw::test::ReadFileBytes;
using fw::test::ReadText;
using fw_e2e::SimulatedScanners;

std::string Narrow(const std::wstring& text) { return SimulatedScanners::Narrow(text); }

DWORD RunWithoutWindows(const std::vector<std::wstring>& commandLine, const std::wstring& workingFolder = L"") {
  return fw_e2e::RunWithoutWindows(commandLine, kRunTimeoutMs, workingFolder);
}

// One FW_sim.exe world, started unattended.
class QuietRun : public SimulatedScanners {
 public:
  explicit QuietRun(const std::wstring& name) : SimulatedScanners(L"quiet", name) {}
  DWORD Run(const std::vector<std::wstring>& arguments = {L"-quorvel", L"-quiet"}) {
    ApplyScenario();
    std::vector<std::wstring> commandLine{Program()};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    return RunWithoutWindows(commandLine);
  }
  bool ImageReceivedWhole() const {
    const std::vector<char> image = ReadFileBytes(PackageModel() + L"\\" + fw_e2e::kSimulatedImageName);
    std::vector<char> received = ReadFileBytes(ReceivedImagePath());
    if (image.empty() || received.size() < image.size()) return false;
    received.resize(image.size());
    return received == image;
  }
};

// The journal line of an updater that unpacked its copy into an extraction folder of the system's
// root (the folder goes when the copy has ended).
std::string UnpackedIntoTheSystemsRoot() {
  return "\tnote\tsource=self-extract\twhat=unpacking into " + Narrow(fw::test::SystemExtractionRoot()) + "\\" +
         Narrow(fw::kExtractionFolderPrefix);
}

std::wstring CardImage() { return std::wstring(L"C:\\") + fw_e2e::kSimulatedImageName; }

TEST(QuietUpdate, EachOutcomeEndsWithItsExitCodeAndNoWindow) {
  struct Case {
    const wchar_t* name;
    std::function<void(QuietRun&)> arrange;
    DWORD exitCode;
    std::function<void(QuietRun&, const fw::test::JournalWatch&)> check;
  };
  const Case cases[] = {
      {L"storage-updated", [](QuietRun& run) { run.AddStorageScanner(); }, 0,
       [](QuietRun& run, const fw::test::JournalWatch& journal) {
         EXPECT_TRUE(run.ImageReceivedWhole()) << "the scanner did not receive the image byte for byte";
         EXPECT_NE(run.Requests().find("c6 len=4"), std::string::npos) << run.Requests();
         EXPECT_TRUE(
             journal.HasLineWith({"\tupdate\tmode=quiet\tpath=storage\tmodel=Quorvel KX-310\t", "\tresult=1 done\r"}))
             << journal.Added();
       }},
      // The same scanner seen through its driver, which reports the package's version.
      {L"storage-current",
       [](QuietRun& run) {
         run.AddStorageScanner();
         run.InstallDriver("version=0.40\r\n");
       },
       0,
       [](QuietRun& run, const fw::test::JournalWatch& journal) {
         EXPECT_EQ(run.Requests(), "") << "something was sent to a scanner that has the package's version";
         EXPECT_FALSE(fw::test::Exists(run.ReceivedImagePath()));
         EXPECT_FALSE(run.PrepareUpdateSent());
         EXPECT_EQ(journal.Added().find("\tupdate\t"), std::string::npos) << journal.Added();
       }},
      {L"driver-files-on-card",
       [](QuietRun& run) {
         run.SetModelList(kModelListWithoutKx310);
         run.AddDriverScanner();
       },
       3,
       [](QuietRun& run, const fw::test::JournalWatch& journal) {
         EXPECT_TRUE(run.PrepareUpdateSent());
         EXPECT_EQ(run.NewCardFiles(), (std::vector<std::wstring>{fw_e2e::kSimulatedImageName, L"exe.ico"}));
         EXPECT_TRUE(ReadFileBytes(CardImage()) ==
                     ReadFileBytes(run.PackageModel() + L"\\" + fw_e2e::kSimulatedImageName));
         EXPECT_TRUE(journal.HasLineWith({"\tupdate\tmode=quiet\tpath=driver\t", "\tresult=1 done\r"}))
             << journal.Added();
       }},
      {L"no-scanner", [](QuietRun&) {}, 2,
       [](QuietRun&, const fw::test::JournalWatch& journal) {
         EXPECT_TRUE(journal.HasLineWith({"\tsource=quiet run\t", "no scanner"})) << journal.Added();
       }},
      {L"battery-low",
       [](QuietRun& run) {
         run.SetModelList(kModelListWithoutKx310);
         run.AddDriverScanner("battery=0,1,2\r\n");
       },
       4,
       [](QuietRun& run, const fw::test::JournalWatch& journal) {
         EXPECT_FALSE(run.PrepareUpdateSent());
         EXPECT_TRUE(run.NewCardFiles().empty());
         EXPECT_TRUE(journal.HasLineWith({"\tmode=quiet\tpath=driver\t", "\tresult=3 battery low"})) << journal.Added();
       }},
      {L"card-not-ready",
       [](QuietRun& run) {
         run.SetModelList(kModelListWithoutKx310);
         run.AddDriverScanner("ready=0\r\n");
       },
       5,
       [](QuietRun& run, const fw::test::JournalWatch& journal) {
         EXPECT_TRUE(run.NewCardFiles().empty());
         EXPECT_TRUE(journal.HasLineWith({"\tmode=quiet\tpath=driver\t", "\tresult=5 card not ready"}))
             << journal.Added();
       }},
      // A folder where the image goes: the card copy fails, and the journal says where and why.
      {L"card-copy-fails",
       [](QuietRun& run) {
         run.SetModelList(kModelListWithoutKx310);
         run.AddDriverScanner();
         ::CreateDirectoryW(CardImage().c_str(), nullptr);
       },
       1,
       [](QuietRun&, const fw::test::JournalWatch& journal) {
         EXPECT_TRUE(journal.HasLineWith(
             {"\tmode=quiet\tpath=driver\t",
              "\tresult=8 card copy failed\tstep=replace " + Narrow(CardImage()) + " with its new copy", "\terror=5 "}))
             << journal.Added();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    QuietRun run(c.name);
    c.arrange(run);
    const fw::test::JournalWatch journal;
    EXPECT_EQ(run.Run(), c.exitCode);
    c.check(run, journal);
    ::RemoveDirectoryW(CardImage().c_str());
  }
}

// A quiet run that meets another instance never ends silently: 1618, which deployment tools
// retry on. The first run is held inside its driver's initialisation while the second starts.
TEST(QuietUpdate, ASecondInstanceDuringARunEndsWith1618) {
  QuietRun run(L"second-instance");
  run.SetModelList(kModelListWithoutKx310);
  run.AddDriverScanner("hold=1\r\n");
  run.ApplyScenario();
  fw::test::DriverHold hold;
  auto first = fw_e2e::Process::Start(fw_e2e::JoinCommandLine({run.Program(), L"-quorvel", L"-quiet"}));
  ASSERT_TRUE(first);
  fw_e2e::WindowWatcher firstWatcher(*first);
  const DWORD deadline = ::GetTickCount() + kRunTimeoutMs;
  while (!hold.Entered() && first->IsRunning() && ::GetTickCount() < deadline) ::Sleep(50);
  ASSERT_TRUE(hold.Entered()) << "the first run never reached its driver";
  const fw::test::JournalWatch journal;
  for (const std::vector<std::wstring>& arguments :
       {std::vector<std::wstring>{L"-quorvel", L"-quiet"}, {L"-report", run.Folder() + L"\\second.json"}})
    EXPECT_EQ(run.Run(arguments), 1618u) << Narrow(arguments[0]);
  // The guided run's second instance keeps its meaning: it ends silently, as before.
  EXPECT_EQ(run.Run({L"-quorvel"}), 0u);
  EXPECT_FALSE(fw::test::Exists(run.Folder() + L"\\second.json"));
  EXPECT_TRUE(journal.HasLineWith({"\tsource=start-up\twhat=another instance is running\terror=0 no system error\r"}))
      << journal.Added();
  hold.Release();
  ASSERT_TRUE(first->WaitForExit(kRunTimeoutMs));
  EXPECT_EQ(first->ExitCode(), 3u);  // the first run went on undisturbed
  for (const fw_e2e::WatchedWindow& window : firstWatcher.Stop())
    ADD_FAILURE() << "the first run showed a window: " << window.Describe();
}

// A shipped updater (FW_sim.exe with the package appended) started with "-quiet": it unpacks
// itself, waits for its copy's quiet run and ends with the copy's code. A deployment script reads
// it straight, or through "start /wait" and %ERRORLEVEL% as the README shows.
TEST(QuietUpdate, TheShippedUpdaterEndsWithItsCopysExitCode) {
  struct Case {
    const wchar_t* name;
    bool storageScanner;
    DWORD exitCode;
  };
  for (const Case& c : {Case{L"updater-storage", true, 0}, Case{L"updater-no-scanner", false, 2}}) {
    SCOPED_TRACE(Narrow(c.name));
    QuietRun run(c.name);
    if (c.storageScanner) run.AddStorageScanner();
    run.ApplyScenario();
    const std::wstring shipped = run.Folder() + L"\\shipped";
    ::CreateDirectoryW(shipped.c_str(), nullptr);
    const std::wstring updater = fw_e2e::WriteShippedUpdater(shipped, run.Program(), run.Folder() + L"\\Data");
    ASSERT_FALSE(updater.empty());
    const std::wstring temp = run.Folder() + L"\\temp";
    ::CreateDirectoryW(temp.c_str(), nullptr);
    const fw::test::ScopedTempFolder useTemp(temp);

    const fw::test::JournalWatch journal;
    EXPECT_EQ(RunWithoutWindows({updater, L"-quiet"}), c.exitCode);
    if (c.storageScanner) {
      EXPECT_TRUE(run.ImageReceivedWhole());
    }
    EXPECT_TRUE(journal.HasLineWith({UnpackedIntoTheSystemsRoot()})) << "the updater did not unpack itself";
    EXPECT_TRUE(fw::test::ExtractionFoldersIn(fw::test::SystemExtractionRoot()).empty()) << "its folder was left";
    EXPECT_TRUE(fw::test::ListTree(temp).empty()) << "written into the user's %TEMP%";

    // The guided run's own switch before -quiet, as for FW.exe: the same unpacking and the same code.
    const std::wstring script = run.Folder() + L"\\deploy.cmd";
    fw::test::WriteText(script, "@echo off\r\nstart \"\" /wait \"%~1\" -quorvel -quiet\r\nexit /b %ERRORLEVEL%\r\n");
    EXPECT_EQ(RunWithoutWindows({L"cmd.exe", L"/c", script, updater}), c.exitCode) << "-quorvel -quiet, start /wait";
    if (c.storageScanner) {
      EXPECT_TRUE(run.ImageReceivedWhole()) << "-quorvel -quiet";
    }
  }
}

// A program of the user, without elevation, points every root it can reach at folders of its
// own before the tool starts: the variables of HKCU\Environment, the user's shell folders, and
// the same variables in the run's environment. Windows copies HKCU\Environment into the
// environment of each program the user starts; Wine does so for a program started from the host
// only, while a program started by a Windows program inherits its parent's block (measured with
// "cmd /c set"), so here the block carries the move and the registry shows that no root is read
// from there. The user's Windows folder holds twain_32\x\kx310_storage.dll, a driver library
// naming the same storage model as the genuine driver in the system's twain_32 but answering
// 9.99, and a canary as system32\version.dll. The report and the quiet update are the genuine
// ones: the planted libraries are never loaded (each records its load beside itself), nothing
// below the user's folders changes, and the journal lies in the system's program data.
TEST(QuietUpdate, RootsTheUserSetsInItsEnvironmentAndShellFoldersAreNotTaken) {
  QuietRun run(L"user-roots");
  run.SetModelList(kModelListWithoutKx310);
  run.AddDriverScanner();
  // Where an elevated run's journal lies, as the system says before any move.
  const std::wstring journalPath = fw::UpdateJournalPath(true);
  ASSERT_FALSE(journalPath.empty());
  const fw::test::JournalWatch journal(journalPath);

  const std::wstring user = run.Folder() + L"\\user";
  const std::wstring windows = user + L"\\Windows", profile = user + L"\\profile", temp = user + L"\\Temp",
                     programData = user + L"\\ProgramData", local = profile + L"\\AppData\\Local",
                     roaming = profile + L"\\AppData\\Roaming", planted = windows + L"\\twain_32\\x";
  for (const std::wstring& folder : {user, windows, windows + L"\\twain_32", planted, windows + L"\\system32", profile,
                                     profile + L"\\AppData", local, roaming, temp, programData})
    ::CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring drivers = fw_e2e::PathFromEnvironment(L"FW_TEST_DRIVERS");
  ASSERT_TRUE(
      ::CopyFileW((drivers + L"\\kx310_storage.dll").c_str(), (planted + L"\\kx310_storage.dll").c_str(), FALSE));
  fw::test::WriteText(planted + L"\\driver_scenario.ini", "[driver]\r\nversion=9.99\r\n");
  ASSERT_TRUE(::CopyFileW((drivers + L"\\loader-canary\\loader_canary.dll").c_str(),
                          (windows + L"\\system32\\version.dll").c_str(), FALSE));
  const auto userFilesBefore = fw::test::ListTree(user);

  const std::pair<const wchar_t*, std::wstring> variables[] = {{L"windir", windows},
                                                               {L"SystemRoot", windows},
                                                               {L"TEMP", temp},
                                                               {L"TMP", temp},
                                                               {L"LOCALAPPDATA", local},
                                                               {L"APPDATA", roaming},
                                                               {L"USERPROFILE", profile},
                                                               {L"ProgramData", programData},
                                                               {L"ALLUSERSPROFILE", programData}};
  const wchar_t* const shellFolderKeys[] = {
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"};
  const std::pair<const wchar_t*, std::wstring> shellFolders[] = {
      {L"Local AppData", local}, {L"AppData", roaming}, {L"Common AppData", programData}};
  std::vector<std::unique_ptr<fw::test::ScopedRegistryValue>> values;
  std::vector<std::unique_ptr<fw::test::ScopedVariable>> environment;
  for (const auto& [name, value] : variables) {
    values.push_back(std::make_unique<fw::test::ScopedRegistryValue>(L"Environment", name, value));
    environment.push_back(std::make_unique<fw::test::ScopedVariable>(name, value.c_str()));
  }
  for (const wchar_t* key : shellFolderKeys)
    for (const auto& [name, value] : shellFolders)
      values.push_back(std::make_unique<fw::test::ScopedRegistryValue>(key, name, value));
  for (const auto& value : values) ASSERT_TRUE(value->IsSet());

  const std::wstring report = run.Folder() + L"\\report.json";
  EXPECT_EQ(run.Run({L"-report", report}), 0u);
  const std::string json = ReadText(report);
  std::size_t driverEntries = 0;
  for (std::size_t at = json.find("\"path\": \"driver\""); at != std::string::npos;
       at = json.find("\"path\": \"driver\"", at + 1))
    ++driverEntries;
  EXPECT_EQ(driverEntries, 1u) << json;
  EXPECT_NE(json.find("\"drive\": \"C:\",\n      \"installed\": \"0.30\""), std::string::npos) << json;
  EXPECT_EQ(json.find("9.99"), std::string::npos) << "the planted driver answered\n" << json;
  EXPECT_NE(run.DriverCalls().find("InitializeDriver"), std::string::npos) << "the genuine driver was not asked";

  EXPECT_EQ(run.Run(), 3u);
  EXPECT_TRUE(run.PrepareUpdateSent());
  EXPECT_EQ(run.NewCardFiles(), (std::vector<std::wstring>{fw_e2e::kSimulatedImageName, L"exe.ico"}));
  EXPECT_TRUE(journal.HasLineWith({"\tupdate\tmode=quiet\tpath=driver\t", "\tinstalled=0.30\t", "\tresult=1 done\r"}))
      << Narrow(journalPath) << ":\n"
      << journal.Added();

  // Nothing loaded from the user's folders (a planted library records its load beside itself),
  // no journal and no other file there.
  EXPECT_FALSE(fw::test::Exists(planted + L"\\driver_calls.log")) << ReadText(planted + L"\\driver_calls.log");
  const auto userFilesAfter = fw::test::ListTree(user);
  for (const auto& [path, bytes] : userFilesAfter)
    EXPECT_TRUE(userFilesBefore.count(path) && userFilesBefore.at(path) == bytes) << "new or changed: " << Narrow(path);
  EXPECT_EQ(userFilesAfter.size(), userFilesBefore.size());
}

std::wstring ReportsFolder() { return fw_e2e::ExecutableDirectory() + L"\\quiet-reports"; }

// Every report written here is checked by the host against the schema; the four named in the
// test list (CMakeLists.txt) must be among them.
TEST(QuietReport, ReportsOfEachKindOfInventoryAreWrittenWhole) {
  fw::test::RemoveTree(ReportsFolder());
  ::CreateDirectoryW(ReportsFolder().c_str(), nullptr);
  struct Case {
    const wchar_t* name;
    std::function<void(QuietRun&)> arrange;
    std::vector<std::string> parts;  // texts of the report, UTF-8
  };
  const Case cases[] = {
      {L"driver",
       [](QuietRun& run) {
         run.SetModelList(kModelListWithoutKx310);
         run.AddDriverScanner("battery_available=1\r\nbattery=0,3,2\r\n");
       },
       {"\"path\": \"driver\",\n      \"drive\": \"C:\",\n      \"installed\": \"0.30\",\n      \"package\": \"0.40\"",
        "\"battery\": {\"level\": 3, \"minimum\": 2},\n      \"ready\": true,\n      \"update_available\": true,\n"
        "      \"quiet_action\": \"update\",\n      \"picked\": true",
        "\"update_mode\": 1"}},
      {L"storage",
       [](QuietRun& run) { run.AddStorageScanner(); },
       {"\"model\": \"Quorvel KX-310\",\n      \"company\": \"Quorvel Inc.\",\n      \"path\": \"storage\",\n"
        "      \"drive\": \"Q:\",\n      \"installed\": null,\n      \"package\": \"0.40\",\n      \"battery\": null,\n"
        "      \"ready\": true,\n      \"update_available\": false,\n      \"quiet_action\": \"update\",\n"
        "      \"picked\": true"}},
      // The windows offer the same version again; the quiet run leaves it (storage-current above).
      {L"driver_current",
       [](QuietRun& run) {
         run.SetModelList(kModelListWithoutKx310);
         run.AddDriverScanner("version=0.40\r\n");
       },
       {"\"installed\": \"0.40\",\n      \"package\": \"0.40\"",
        "\"update_available\": true,\n      \"quiet_action\": \"current\",\n      \"picked\": true"}},
      {L"empty",
       [](QuietRun& run) { run.SetModelList("[attribute]\r\nUpdateMode = 0\r\n"); },
       {"\"models\": []", "\"scanners\": []", "\"update_mode\": 0"}},
      // The model list as a Unicode INI file, so the name does not depend on the code page.
      {L"non_ascii",
       [](QuietRun& run) {
         const std::wstring list =
             L"\xFEFF[scanner]\r\nitem0 = Quorvel Inc., Quorvel KX-310 Sch\x00E4rfe \x5317\r\n[attribute]\r\n"
             L"UpdateMode = 1\r\n";
         fw::test::WriteFileBytes(run.Folder() + L"\\Data\\additional.ini",
                                  std::string(reinterpret_cast<const char*>(list.data()), list.size() * 2));
       },
       {"\"model\": \"Quorvel KX-310 Sch\xC3\xA4rfe \xE5\x8C\x97\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    QuietRun run(std::wstring(L"report-") + c.name);
    c.arrange(run);
    const std::wstring report = ReportsFolder() + L"\\" + c.name + L".json";
    EXPECT_EQ(run.Run({L"-report", report}), 0u);
    const std::string json = ReadText(report);
    for (const std::string& part : c.parts) EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
    EXPECT_FALSE(run.PrepareUpdateSent());  // a report updates nothing
    EXPECT_EQ(run.Requests(), "");
  }
}

// The updater unpacks first (its package's versions are in the report) and hands its copy the
// path as it reads it from its own current folder.
TEST(QuietReport, TheShippedUpdaterReportsOnItsPackageToAPathFromItsCurrentFolder) {
  QuietRun run(L"report-updater");
  run.AddStorageScanner();
  run.ApplyScenario();
  const std::wstring shipped = run.Folder() + L"\\shipped";
  ::CreateDirectoryW(shipped.c_str(), nullptr);
  const std::wstring updater = fw_e2e::WriteShippedUpdater(shipped, run.Program(), run.Folder() + L"\\Data");
  ASSERT_FALSE(updater.empty());
  const std::wstring temp = run.Folder() + L"\\temp";
  ::CreateDirectoryW(temp.c_str(), nullptr);
  const fw::test::ScopedTempFolder useTemp(temp);
  const std::wstring workingFolder = run.Folder() + L"\\deploy share";
  ::CreateDirectoryW(workingFolder.c_str(), nullptr);

  EXPECT_EQ(RunWithoutWindows({updater, L"-report", L"inventory report.json"}, workingFolder), 0u);
  const std::string json = ReadText(workingFolder + L"\\inventory report.json");
  EXPECT_NE(json.find("\"firmware\": \"0.40\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"drive\": \"Q:\""), std::string::npos) << json;
  ::CreateDirectoryW(ReportsFolder().c_str(), nullptr);
  fw::test::WriteText(ReportsFolder() + L"\\updater.json", json);
  EXPECT_TRUE(fw::test::ListTree(temp).empty()) << "written into the user's %TEMP%";
  EXPECT_TRUE(fw::test::ExtractionFoldersIn(fw::test::SystemExtractionRoot()).empty()) << "its folder was left";
}

// A path that cannot take the report (a folder of that name): 1, the folder as it was, and no
// temporary file left beside it.
TEST(QuietReport, AReportThatCannotBeWrittenGivesOneAndLeavesNothing) {
  QuietRun run(L"report-unwritable");
  run.AddStorageScanner();
  const std::wstring target = run.Folder() + L"\\out\\report.json";
  ::CreateDirectoryW((run.Folder() + L"\\out").c_str(), nullptr);
  ::CreateDirectoryW(target.c_str(), nullptr);
  const fw::test::JournalWatch journal;
  EXPECT_EQ(run.Run({L"-report", target}), 1u);
  const auto left = fw::test::ListTree(run.Folder() + L"\\out");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left.begin()->first, L"report.json\\");  // still the folder, and nothing beside it
  EXPECT_TRUE(journal.HasLineWith({"\tsource=inventory report\t", "replacing "})) << journal.Added();
}

}  // namespace
