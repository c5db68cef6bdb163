// Both firmware writes keep the PC and its display awake from before the first write until after
// the last, and give the request back on every way out, failures included.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <vector>

#include "discovery/device_info.h"
#include "model_folder.h"
#include "storage_card.h"
#include "storage_scanner.h"
#include "storage_scsi_target.h"
#include "update/keep_awake.h"
#include "update/update_through_driver.h"
#include "update/update_through_storage.h"
#include "virtual_clock.h"

namespace {

using fw::update_test::ModelFolder;
using fw::update_test::PatternBytes;

// Records each state asked for with a snapshot of what the scanner had received by then.
class RecordingSetter final : public fw::ExecutionStateSetter {
 public:
  // The callback runs inside every Set, so a test picks its own measure of progress: requests the
  // scanner has received in the storage test, files on the card in the driver test.
  explicit RecordingSetter(std::function<std::size_t()> received) : m_received(std::move(received)) {}
  EXECUTION_STATE Set(EXECUTION_STATE state) override {
    m_calls.push_back({state, m_received(), ::GetCurrentThreadId()});
    // The real SetThreadExecutionState returns the previous state, and null means failure, so a
    // nonzero value reports success.
    return ES_CONTINUOUS;
  }
  struct Call {
    EXECUTION_STATE state;
    std::size_t receivedBefore;
    DWORD thread;
  };
  const std::vector<Call>& Calls() const { return m_calls; }

 private:
  std::function<std::size_t()> m_received;
  std::vector<Call> m_calls;
};

// Exactly two calls are expected, the request and its release. The size is asserted first because
// the lines below index both entries. A failed ASSERT leaves this helper only, and the calling
// test goes on.
void ExpectSetThenReleased(const RecordingSetter& setter, std::size_t receivedAtRelease, const char* what) {
  ASSERT_EQ(setter.Calls().size(), 2u) << what;
  EXPECT_EQ(setter.Calls()[0].state, DWORD(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED)) << what;
  EXPECT_EQ(setter.Calls()[0].receivedBefore, 0u) << what;
  EXPECT_EQ(setter.Calls()[1].state, DWORD(ES_CONTINUOUS)) << what;
  EXPECT_EQ(setter.Calls()[1].receivedBefore, receivedAtRelease) << what;
  EXPECT_EQ(setter.Calls()[0].thread, setter.Calls()[1].thread) << what;  // a per-thread request
}

TEST(KeepAwake, StorageTransferIsCoveredFromBeforeTheFirstRequestToAfterTheFinish) {
  ModelFolder model(L"Keep Awake Storage Model");
  model.Add(L"fw.bin", PatternBytes(3 * 65536 + 100));
  for (const bool fails : {false, true}) {
    fw_sim::StorageCard card;
    fw_sim::VirtualClock clock;
    fw_sim::StorageScenario scenario;
    // The same transfer runs twice, first whole and then with a write that fails, so the release
    // is checked on both ways out.
    if (fails) scenario.faults.push_back({fw_sim::StorageStep::WriteData, 1, fw_sim::StorageFaultKind::CommandFails});
    fw_sim::StorageScanner scanner(scenario, &clock);
    fw_sim::StorageScsiTarget target(card.Letter(), scanner);
    fw::ScopedClockOverride useClock(clock);
    // The callback holds a reference to the scanner, so the setter is declared after it and is
    // destroyed first.
    RecordingSetter setter([&] { return scanner.Requests().size(); });
    fw::ScopedExecutionStateOverride useSetter(setter);
    fw::ClearDevices();
    fw::DEVICEINFO device;
    device.strModel = model.Model();
    device.strDrive = card.Drive();
    device.bStorageMode = 1;
    fw::g_arrDevices.Add(device);
    EXPECT_EQ(fw::UpdateThroughStorage(0), fails ? fw::kUpdateStorageFailed : fw::kUpdateDone);
    // With no request received, both snapshots would be 0 and the comparison of the release with
    // the last write would prove nothing.
    ASSERT_FALSE(scanner.Requests().empty());
    // The total is read after the update has returned. A request sent after the release would make
    // it larger than the snapshot stored with the second call.
    ExpectSetThenReleased(setter, scanner.Requests().size(), fails ? "failing transfer" : "transfer");
    // The device list is global and the update addresses it by index, so the next pass needs its
    // own device at index 0.
    fw::ClearDevices();
  }
}

TEST(KeepAwake, StorageUpdateThatCannotOpenTheVolumeStillReleases) {
  RecordingSetter setter([] { return std::size_t(0); });
  fw::ScopedExecutionStateOverride useSetter(setter);
  fw::ClearDevices();
  fw::DEVICEINFO device;
  device.strModel = L"No Such Model";
  device.strDrive = L"Y:";
  device.bStorageMode = 1;
  fw::g_arrDevices.Add(device);
  EXPECT_EQ(fw::UpdateThroughStorage(0), fw::kUpdateStorageFailed);
  ExpectSetThenReleased(setter, 0, "no volume");
  fw::ClearDevices();
}

TEST(KeepAwake, DriverUpdateIsCoveredUntilTheLastFileIsOnTheCardAndReleasedOnFailures) {
  ModelFolder model(L"Keep Awake Driver Model");
  model.Add(L"fw.bin", PatternBytes(50000));
  model.Add(L"exe.ico", PatternBytes(300));
  wchar_t system[MAX_PATH] = {};
  ::GetSystemDirectoryW(system, MAX_PATH);
  struct Case {
    const char* what;
    std::uint8_t battery;
    fw::UpdateResult result;
    std::size_t filesAtRelease;
  };
  // With a minimum level of 2, battery 3 lets the update run and the release must see both model
  // files on the card. Battery 1 is below the minimum: the update stops with no file copied, and
  // the request is still given back.
  for (const Case c : {Case{"files copied", 3, fw::kUpdateDone, 2}, Case{"battery low", 1, fw::kUpdateBatteryLow, 0}}) {
    fw_sim::StorageCard card;
    fw_sim::VirtualClock clock;
    fw::ScopedClockOverride useClock(clock);
    RecordingSetter setter([&] { return card.RootFiles().size(); });
    fw::ScopedExecutionStateOverride useSetter(setter);
    fw::ClearDevices();
    fw::DEVICEINFO device;
    device.strDriverPath = std::wstring(system) + L"\\version.dll";  // loads; no driver exports
    device.strModel = model.Model();
    device.strDrive = card.Drive();
    device.strFwVersion = L"0.30";
    device.byBatteryLevel = c.battery;
    device.byBatteryMinLevel = 2;
    fw::g_arrDevices.Add(device);
    EXPECT_EQ(fw::UpdateThroughDriver(0), c.result) << c.what;
    // For the good case the count of 2 at the release shows that the request outlived the copying
    // of the last file. A release after the first file would record 1.
    ExpectSetThenReleased(setter, c.filesAtRelease, c.what);
    fw::ClearDevices();
  }
}

}  // namespace
