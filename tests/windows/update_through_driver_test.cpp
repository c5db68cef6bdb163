// The update through the scanner driver: result codes from their causes, the card wait in
// virtual time on the simulated card, the copy onto it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "discovery/device_info.h"
#include "discovery_fixture.h"
#include "model_folder.h"
#include "storage_card.h"
#include "update/update_through_driver.h"
#include "virtual_clock.h"

namespace {

using fw::update_test::ModelFolder;
using fw::update_test::PatternBytes;

// A library that loads but lacks the driver exports: the driver steps are skipped and the
// procedure goes straight to the card wait.
std::wstring LibraryWithoutDriverExports() {
  // The full path to the system folder's own copy makes the entry name one definite file, whatever
  // the search order or current folder.
  wchar_t system[MAX_PATH] = {};
  ::GetSystemDirectoryW(system, MAX_PATH);
  return std::wstring(system) + L"\\version.dll";
}

// Builds an entry that passes the checks made before the driver is loaded: a version is set and
// battery 3 is above the minimum of 2. Each test then spoils or replaces just the field it is
// about.
fw::DEVICEINFO DriverEntry(const std::wstring& model, const std::wstring& drive) {
  fw::DEVICEINFO device;
  device.strDriverPath = LibraryWithoutDriverExports();
  device.strModel = model;
  device.strDrive = drive;
  device.strFwVersion = L"0.30";
  device.byBatteryLevel = 3;
  device.byBatteryMinLevel = 2;
  return device;
}

// What one run leaves for the checks. The time is the clock's reading after the call; it equals
// the time waited because a fresh clock starts at 0.
struct DriverRun {
  fw::UpdateResult result;
  std::uint64_t virtualMilliseconds;
  std::vector<std::uint32_t> sleeps;
  fw::StepFailure failure;
};

// Makes the device the only entry of the global inventory, so it has index 0, and clears the
// inventory before and after so that no entry passes from one run to the next. The clock comes
// from the caller because a simulated card may have to be tied to it before the run starts.
DriverRun RunUpdate(const fw::DEVICEINFO& device, fw_sim::VirtualClock& clock) {
  fw::ClearDevices();
  fw::g_arrDevices.Add(device);
  // Stays in force until the function returns, so the waits inside the update advance the virtual
  // clock. A run of 62 virtual seconds does not have to last that long.
  fw::ScopedClockOverride useClock(clock);
  DriverRun run{};
  run.result = fw::UpdateThroughDriver(0, &run.failure);
  run.virtualMilliseconds = clock.NowMilliseconds();
  run.sleeps = clock.Sleeps();
  fw::ClearDevices();
  return run;
}

// For tests that need no hold on the clock: a new one for each run, so times count from 0.
DriverRun RunUpdate(const fw::DEVICEINFO& device) {
  fw_sim::VirtualClock clock;
  return RunUpdate(device, clock);
}

// Each case must end before the card wait. The first two also name a library that cannot be
// loaded: if loading came before the version or battery check, they would report the driver as not
// loaded instead of their own result.
TEST(UpdateThroughDriver, ResultsBeforeTheDriverIsCalled) {
  struct Case {
    const char* what;
    void (*change)(fw::DEVICEINFO&);
    fw::UpdateResult expected;
    const wchar_t* step;
    std::uint32_t error;
  };
  const Case cases[] = {
      {"no installed version",
       [](fw::DEVICEINFO& d) {
         d.strFwVersion.clear();
         d.strDriverPath = L"Z:\\no\\such.dll";
       },
       fw::kUpdateNoFirmwareVersion, L"check the installed version", 0},
      {"battery 1 of 2",
       [](fw::DEVICEINFO& d) {
         d.byBatteryLevel = 1;
         d.strDriverPath = L"Z:\\no\\such.dll";
       },
       fw::kUpdateBatteryLow, L"check the battery", 0},
      {"battery 0 of 255",
       [](fw::DEVICEINFO& d) {
         d.byBatteryLevel = 0;
         // The widest gap a byte allows. Compared as signed bytes, 255 would read as -1 and a
         // level of 0 would pass as enough.
         d.byBatteryMinLevel = 255;
       },
       fw::kUpdateBatteryLow, L"check the battery", 0},
      // The loader's own error, not whatever taking the library's folder out of the search left.
      {"library cannot be loaded", [](fw::DEVICEINFO& d) { d.strDriverPath = L"Z:\\no\\such.dll"; },
       fw::kUpdateDriverNotLoaded, L"load the driver", ERROR_MOD_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so one case's change does not reach the next. Drive Q: is only a
    // placeholder, as no case gets as far as the card.
    fw::DEVICEINFO device = DriverEntry(L"Driver Model", L"Q:");
    c.change(device);
    const DriverRun run = RunUpdate(device);
    EXPECT_EQ(run.result, c.expected) << c.what;
    EXPECT_EQ(run.failure.strStep, c.step) << c.what;
    EXPECT_EQ(run.failure.systemError, c.error) << c.what;
    EXPECT_EQ(run.virtualMilliseconds, 0u) << c.what;  // nothing waited for
  }
}

TEST(UpdateThroughDriver, ReadyCardTakesTheModelFiles) {
  ModelFolder model(L"Driver Ready Model");
  model.Add(L"ver.txt", {'0', '.', '4'});
  model.Add(L"fw.bin", PatternBytes(100000));
  model.Add(L"exe.ico", PatternBytes(200));
  // Battery at the minimum and above it both go on.
  for (std::uint8_t level : {2, 3}) {
    // A new card for each level; files left by the first pass would otherwise satisfy the checks
    // of the second.
    fw_sim::StorageCard card;
    fw::DEVICEINFO device = DriverEntry(model.Model(), card.Drive());
    device.byBatteryLevel = level;
    const DriverRun run = RunUpdate(device);
    EXPECT_EQ(run.result, fw::kUpdateDone);
    EXPECT_EQ(run.sleeps, (std::vector<std::uint32_t>{1000, 1000}));  // first poll and its settle wait
    // Sorted because the test relies on which files arrived, not on the order in which the card
    // lists them.
    auto files = card.RootFiles();
    std::sort(files.begin(), files.end());
    // ver.txt was in the model folder too but must stay behind.
    EXPECT_EQ(files, (std::vector<std::wstring>{L"exe.ico", L"fw.bin"}));
    EXPECT_EQ(card.ReadRootFile(L"fw.bin"), PatternBytes(100000));
  }
}

TEST(UpdateThroughDriver, ModelFolderDecidesBetweenOneSixAndEight) {
  fw_sim::StorageCard card;
  // No ModelFolder was made for this name, so the folder itself is missing.
  EXPECT_EQ(RunUpdate(DriverEntry(L"Driver Missing Model", card.Drive())).result, fw::kUpdateModelFolderMissing);
  ModelFolder empty(L"Driver Empty Model");
  // A folder holding only ver.txt counts as having nothing to copy, since that file is not sent to
  // the card.
  empty.Add(L"ver.txt", {'1'});
  const DriverRun run = RunUpdate(DriverEntry(empty.Model(), card.Drive()));
  EXPECT_EQ(run.result, fw::kUpdateCardCopyFailed) << "nothing handed to the card is no update";
  EXPECT_EQ(run.failure.strStep, L"find a file to copy in " + empty.Folder());
  EXPECT_TRUE(card.RootFiles().empty());
}

// The card takes the poll's question, then leaves before the first file.
TEST(UpdateThroughDriver, CardLeavingAfterItWasFoundFailsTheCopyWithTheFileNamed) {
  ModelFolder model(L"Driver Leaving Card Model");
  model.Add(L"fw.bin", PatternBytes(5000));
  fw_sim::StorageCard card;
  // The single answer is used up by the poll, so the card is found ready and the failure falls in
  // the copy, not in the wait.
  card.LeaveAfterAnswers(1);
  const DriverRun run = RunUpdate(DriverEntry(model.Model(), card.Drive()));
  EXPECT_EQ(run.result, fw::kUpdateCardCopyFailed);
  EXPECT_EQ(run.failure.strStep, L"copy C:\\fw.bin: the card has left");
  EXPECT_EQ(run.failure.systemError, std::uint32_t(ERROR_NOT_READY));
  EXPECT_TRUE(card.RootFiles().empty());
}

// Ten polls one second apart make 10000 ms, and the settle wait after the successful poll adds
// 1000, giving 11000.
TEST(UpdateThroughDriver, CardAppearingAtTheTenthPollGivesOneAfterElevenSeconds) {
  ModelFolder model(L"Driver Late Card Model");
  model.Add(L"fw.bin", PatternBytes(5000));
  fw_sim::StorageCard card;
  fw_sim::VirtualClock clock;
  // Must be the same clock that is passed to RunUpdate below, or the card would not see the run's
  // polls.
  card.AppearAfterPolls(clock, 10);
  card.OnPrepareUpdate();  // the library here has no driver steps: the command counts as sent
  const DriverRun run = RunUpdate(DriverEntry(model.Model(), card.Drive()), clock);
  EXPECT_EQ(run.result, fw::kUpdateDone);
  EXPECT_EQ(run.virtualMilliseconds, 11000u);
  EXPECT_EQ(card.RootFiles(), std::vector<std::wstring>{L"fw.bin"});
}

// The wait gives up after 31 polls. A drive that is not removable costs one second a poll, 31000
// ms; the read-only card passes as removable, so each poll adds a settle second, 31 x 2000 =
// 62000.
TEST(UpdateThroughDriver, CardThatNeverTakesFilesEndsInFiveAfterTheLastPoll) {
  ModelFolder model(L"Driver No Card Model");
  model.Add(L"fw.bin", PatternBytes(100));
  struct Case {
    const char* what;
    UINT type;
    bool readOnly;
    std::uint64_t virtualMilliseconds;
    DWORD error;  // the last poll's reason, journaled with the result
  };
  const Case cases[] = {
      {"never removable", DRIVE_NO_ROOT_DIR, false, 31000, ERROR_NOT_READY},
      {"fixed drive", DRIVE_FIXED, false, 31000, ERROR_NOT_READY},
      {"read-only card", DRIVE_REMOVABLE, true, 62000, ERROR_ACCESS_DENIED},  // each poll also waits to settle
  };
  for (const Case& c : cases) {
    fw_sim::StorageCard card(c.type);
    if (c.readOnly) card.SetReadOnly({L"fw.bin"});
    const DriverRun run = RunUpdate(DriverEntry(model.Model(), card.Drive()));
    EXPECT_EQ(run.result, fw::kUpdateCardNotReady) << c.what;
    EXPECT_EQ(run.virtualMilliseconds, c.virtualMilliseconds) << c.what;
    EXPECT_EQ(run.failure.strStep, L"wait for the writable card") << c.what;
    EXPECT_EQ(run.failure.systemError, c.error) << c.what;
    EXPECT_TRUE(card.RootFiles().empty()) << c.what;
  }
}

// A copy of a test driver in a folder of its own, with its scenario and call record there.
class TestDriverCopy {
 public:
  // The scratch folder has a fixed name and is emptied on construction, so only one of these
  // objects may exist at a time. The library must be unloaded before the object goes, because a
  // loaded file cannot be deleted.
  TestDriverCopy(const wchar_t* variant, const std::string& scenario) : m_folder(L"fw-update-driver") {
    fw::test::CopyTestDriver(variant, Path());
    fw::test::WriteDriverScenario(m_folder.Path(), scenario);
  }
  std::wstring Path() const { return m_folder.Sub(L"driver.dll"); }
  std::wstring Record() const { return m_folder.Sub(L"driver_calls.log"); }
  std::vector<std::string> Calls() const { return fw::test::DriverCalls(m_folder.Path()); }

 private:
  fw::test::ScratchFolder m_folder;
};

using Calls = std::vector<std::string>;

// Compares the driver's whole call record with the expected list, so a missing, extra or misplaced
// call fails. The times show how far each run got: 0 ended before the card wait, 2000 is one poll
// plus settling, and 31000 is the full wait without a card.
TEST(UpdateThroughDriver, DriverStepsInTheirOrder) {
  ModelFolder model(L"Driver Steps Model");
  model.Add(L"fw.bin", PatternBytes(100));
  // The record lines of the two commands. The scenario with fail_codes=92 makes the first of them
  // fail, and the second must still follow.
  const std::string readiness = "GeneralOperation 1 92 6 1 in=1";
  const std::string prepare = "GeneralOperation 2 16426 6 1 in=1";
  struct Case {
    const char* what;
    const wchar_t* variant;
    std::string scenario;
    bool cardReady;
    fw::UpdateResult result;
    std::uint64_t virtualMilliseconds;
    Calls calls;
  };
  const Case cases[] = {
      {"ready",
       L"kx310_storage",
       "",
       true,
       fw::kUpdateDone,
       2000,
       {"load", "InitializeDriver", "InitializeScanner", readiness, prepare, "TerminateDriver", "unload"}},
      {"not ready: 5 at once",
       L"kx310_storage",
       "ready=0\r\n",
       true,
       fw::kUpdateCardNotReady,
       0,
       {"load", "InitializeDriver", "InitializeScanner", readiness, "TerminateDriver", "unload"}},
      {"readiness query fails: the command still goes",
       L"kx310_storage",
       "fail_codes=92\r\n",
       true,
       fw::kUpdateDone,
       2000,
       {"load", "InitializeDriver", "InitializeScanner", readiness, prepare, "TerminateDriver", "unload"}},
      {"scanner not initialised",
       L"kx310_storage",
       "initialize_scanner=0\r\n",
       true,
       fw::kUpdateDone,
       2000,
       {"load", "InitializeDriver", "InitializeScanner", "TerminateDriver", "unload"}},
      {"driver not initialised: no terminate, still the wait",
       L"kx310_storage",
       "initialize_driver=0\r\n",
       false,
       fw::kUpdateCardNotReady,
       31000,
       {"load", "InitializeDriver", "unload"}},
      {"no GeneralOperation export",
       L"kx410d_storage",
       "",
       true,
       fw::kUpdateDone,
       2000,
       {"load", "InitializeDriver", "InitializeScanner", "TerminateDriver", "unload"}},
  };
  for (const Case& c : cases) {
    // Made inside the loop so that each case starts with an empty folder and its own call record.
    TestDriverCopy driver(c.variant, c.scenario);
    fw_sim::StorageCard card(c.cardReady ? DRIVE_REMOVABLE : DRIVE_NO_ROOT_DIR);
    fw::DEVICEINFO device = DriverEntry(model.Model(), card.Drive());
    device.strDriverPath = driver.Path();
    const DriverRun run = RunUpdate(device);
    EXPECT_EQ(run.result, c.result) << c.what;
    EXPECT_EQ(run.virtualMilliseconds, c.virtualMilliseconds) << c.what;
    EXPECT_EQ(driver.Calls(), c.calls) << c.what;  // unloaded before the wait ends the record
  }
}

// Same timing as the late card above, but here a real library sends the prepare command.
TEST(UpdateThroughDriver, CardAppearingTenPollsAfterThePrepareCommand) {
  ModelFolder model(L"Driver Prepared Card Model");
  model.Add(L"ver.txt", {'1'});
  model.Add(L"fw.bin", PatternBytes(5000));
  TestDriverCopy driver(L"kx310_storage", "");
  fw_sim::StorageCard card;
  fw_sim::VirtualClock clock;
  card.AppearAfterPolls(clock, 10);
  // The card learns of the prepare command from the driver's call record, so this test does not
  // call OnPrepareUpdate itself.
  card.WatchDriverRecord(driver.Record());
  fw::DEVICEINFO device = DriverEntry(model.Model(), card.Drive());
  device.strDriverPath = driver.Path();
  const DriverRun run = RunUpdate(device, clock);
  EXPECT_EQ(run.result, fw::kUpdateDone);
  EXPECT_EQ(run.virtualMilliseconds, 11000u);
  EXPECT_EQ(card.PollsSincePrepare(), 11);  // ten polls and the settle wait
  EXPECT_EQ(card.RootFiles(), std::vector<std::wstring>{L"fw.bin"});
}

TEST(UpdateThroughDriver, IndexOutsideTheInventoryThrows) {
  // With the inventory empty, 0 is already the first index out of range. A bad index is reported
  // by an exception, not by a result code.
  fw::ClearDevices();
  EXPECT_THROW(fw::UpdateThroughDriver(0), fw::CInvalidArgException);
}

}  // namespace
