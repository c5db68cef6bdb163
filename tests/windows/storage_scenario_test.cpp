// The storage side as the simulator build of the product runs it: from a scenario file, leaving
// the received image and the request record in files.
#include <gtest/gtest.h>
#include <windows.h>

#include "discovery/device_info.h"
#include "model_folder.h"
#include "storage_card.h"
#include "storage_scenario.h"
#include "update/update_through_storage.h"
#include "virtual_clock.h"

namespace {

using fw::update_test::ModelFolder;
using fw::update_test::PatternBytes;

std::wstring TempPath(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + name;
}

std::vector<std::string> Lines(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (std::uint8_t b : bytes) {
    if (b == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (b != '\r') {
      line += char(b);
    }
  }
  return lines;
}

TEST(StorageScenarioFile, ScriptedScannerLeavesImageAndRecord) {
  const std::wstring scenario = TempPath(L"fw-storage-scenario.ini");
  const std::wstring image = TempPath(L"fw-storage-received.bin");
  const std::wstring record = TempPath(L"fw-storage-record.log");
  fw::update_test::WriteBytes(scenario, {});
  ::WritePrivateProfileStringW(L"scanner", L"drive", L"c", scenario.c_str());
  ::WritePrivateProfileStringW(L"scanner", L"busy_before_chunk", L"2, 0", scenario.c_str());
  ::WritePrivateProfileStringW(L"scanner", L"status_polls", L"1", scenario.c_str());
  ::WritePrivateProfileStringW(L"scanner", L"fault", L"write,1,status", scenario.c_str());
  ::WritePrivateProfileStringW(L"scanner", L"received_image", image.c_str(), scenario.c_str());
  ::WritePrivateProfileStringW(L"scanner", L"record", record.c_str(), scenario.c_str());

  fw_sim::StorageScenarioFile file = fw_sim::LoadStorageScenario(scenario);
  ASSERT_EQ(file.letter, L'C');
  EXPECT_EQ(file.scenario.busyRepliesBeforeChunk, (std::vector<int>{2, 0}));
  EXPECT_EQ(file.scenario.statusPollsBeforeDone, 1);
  ASSERT_EQ(file.scenario.faults.size(), 1u);
  EXPECT_EQ(file.scenario.faults[0].step, fw_sim::StorageStep::WriteData);
  EXPECT_EQ(file.scenario.faults[0].chunk, 1);
  EXPECT_EQ(file.scenario.faults[0].kind, fw_sim::StorageFaultKind::StatusQueryFails);

  ModelFolder model(L"Storage Scenario Model");
  model.Add(L"fw.bin", PatternBytes(70000));
  fw_sim::StorageCard card;
  fw::ClearDevices();
  fw::DEVICEINFO device;
  device.strModel = model.Model();
  device.strDrive = card.Drive();
  device.bStorageMode = 1;
  fw::g_arrDevices.Add(device);
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  {
    fw_sim::ScenarioScsiTarget target(file);
    fw_sim::SimulatedDrives::Instance().SetScsiTarget(&target);
    EXPECT_EQ(fw::UpdateThroughStorage(0), fw::kUpdateStorageFailed);  // chunk 1's write never confirmed
    fw_sim::SimulatedDrives::Instance().SetScsiTarget(nullptr);
  }
  fw::ClearDevices();

  const auto received = fw::update_test::ReadBytes(image);
  const auto sent = PatternBytes(70000);
  ASSERT_EQ(received.size(), 65536u + 8192u);  // both chunks arrived; the second was never confirmed
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), received.begin()));
  const std::vector<std::string> expected = {
      "q3", "q3", "q3", "q5", "c4 addr=0x00004000", "q4", "q4", "c5 len=65536", "q4",
      "q4", "q6", "q3", "q5", "c4 addr=0x00014000", "q4", "q4", "c5 len=8192",  "q4",
      "q6"};
  EXPECT_EQ(Lines(fw::update_test::ReadBytes(record)), expected);
  for (const std::wstring& path : {scenario, image, record}) ::DeleteFileW(path.c_str());
}

}  // namespace
