/*
 * Checks the shared device array and the rules that find devices ready for an update. The array is
 * global and carries a generation that clearing makes stale; a caller takes a snapshot with its
 * generation, works on the copy and hands the generation back to Modify, which refuses once the
 * array has been cleared. The ready rules take either a plain vector, so that the table of cases
 * needs no shared state, or no argument, and then read the global array.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "discovery/device_info.h"
#include "discovery/ready_devices.h"

namespace fw {
namespace {

DEVICEINFO Named(const wchar_t* model) {
  DEVICEINFO device;
  device.strModel = model;
  return device;
}

// The array outlives each test, so it is cleared on both sides; records left by one test would
// shift the indexes the next one expects.
class InventoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearDevices(); }
  void TearDown() override { ClearDevices(); }
};

TEST_F(InventoryTest, NewRecordIsEmptyAndZero) {
  const DEVICEINFO device;
  for (const std::wstring* text : {&device.strDriverPath, &device.strCompany, &device.strModel, &device.strKind,
                                   &device.strVendorId, &device.strProductId, &device.strDrive, &device.strFwVersion,
                                   &device.strNewFwVersion, &device.strNewWifiFwVersion})
    EXPECT_TRUE(text->empty());
  EXPECT_EQ(device.bBatteryInfo, 0);
  EXPECT_EQ(device.byBatteryByte0 + device.byBatteryLevel + device.byBatteryMinLevel + device.bStorageMode, 0);
}

TEST_F(InventoryTest, AppendKeepsOrderAndClearEmpties) {
  ClearDevices();
  EXPECT_EQ(g_arrDevices.GetSize(), 0);
  EXPECT_EQ(g_arrDevices.Add(Named(L"a")), 0);
  EXPECT_EQ(g_arrDevices.Add(Named(L"b")), 1);
  EXPECT_EQ(g_arrDevices.GetAt(1).strModel, L"b");
  ClearDevices();
  EXPECT_EQ(g_arrDevices.GetSize(), 0);
}

TEST_F(InventoryTest, BadIndexThrowsAndChangesNothing) {
  g_arrDevices.Add(Named(L"only"));
  for (int index : {-1, 1, 1000}) {
    EXPECT_THROW(g_arrDevices.GetAt(index), CInvalidArgException) << index;
  }
  ASSERT_EQ(g_arrDevices.GetSize(), 1);
  EXPECT_EQ(g_arrDevices.GetAt(0).strModel, L"only");
  // The exception is the invalid-argument kind callers may catch generically.
  EXPECT_THROW(g_arrDevices.GetAt(-1), std::invalid_argument);
}

TEST_F(InventoryTest, CopiesAreIndependent) {
  DEVICEINFO original = Named(L"Quorvel KX-310");
  original.strDrive = L"E:";
  g_arrDevices.Add(original);
  DEVICEINFO copy = g_arrDevices.GetAt(0);
  copy.strDrive = L"F:";
  EXPECT_EQ(g_arrDevices.GetAt(0).strDrive, L"E:");
  // Add stored its own copy, so later changes to the source record must not reach the array.
  original.strDrive = L"G:";
  EXPECT_EQ(g_arrDevices.GetAt(0).strDrive, L"E:");
}

TEST_F(InventoryTest, ModifyRefusesAfterClearOrOutside) {
  g_arrDevices.Add(Named(L"a"));
  const auto generation = g_arrDevices.GetGeneration();
  EXPECT_TRUE(g_arrDevices.Modify(0, generation, [](DEVICEINFO& d) { d.strDrive = L"E:"; }));
  EXPECT_FALSE(g_arrDevices.Modify(1, generation, [](DEVICEINFO& d) { d.strDrive = L"X:"; }));
  ClearDevices();
  g_arrDevices.Add(Named(L"b"));
  // Index 0 is valid again after the refill but holds another record; the old generation is what
  // tells them apart, so the write is refused.
  EXPECT_FALSE(g_arrDevices.Modify(0, generation, [](DEVICEINFO& d) { d.strDrive = L"X:"; }));
  EXPECT_TRUE(g_arrDevices.GetAt(0).strDrive.empty());
}

// A snapshot and its generation come from one moment: a write back with that generation lands
// only on the record the snapshot saw at that index, however another thread clears and refills.
TEST_F(InventoryTest, SnapshotGenerationMatchesItsEntries) {
  std::atomic<bool> done{false};
  std::thread writer([&done] {
    for (int round = 0; round < 20000; ++round) {
      ClearDevices();
      g_arrDevices.Add(Named(std::to_wstring(round).c_str()));
    }
    done = true;
  });
  int mismatches = 0;
  while (!done) {
    std::uint64_t generation = 0;
    const std::vector<DEVICEINFO> snapshot = g_arrDevices.GetAll(generation);
    // The writer clears and adds in two steps, so a snapshot may fall between them and hold no
    // entry to compare.
    if (snapshot.empty()) continue;
    // Each round stores its own number as the model, so if Modify accepted the generation but
    // reached a record from another round, the names would differ and be counted. A refusal is a
    // normal outcome here, which is why the result is ignored.
    g_arrDevices.Modify(0, generation, [&](DEVICEINFO& d) {
      if (d.strModel != snapshot[0].strModel) ++mismatches;
    });
  }
  writer.join();
  EXPECT_EQ(mismatches, 0);
}

// Readers on one thread while another fills and clears: every snapshot is a whole array
// (ASan/TSan-free run; a torn vector would crash or show a half-built entry).
TEST_F(InventoryTest, ReadersSeeWholeArraysWhileAnotherThreadFillsAndClears) {
  std::thread writer([] {
    for (int round = 0; round < 200; ++round) {
      ClearDevices();
      for (int i = 0; i < 20; ++i) g_arrDevices.Add(Named(L"Quorvel KX-310"));
    }
  });
  for (int i = 0; i < 2000; ++i) {
    for (const DEVICEINFO& d : g_arrDevices.GetAll()) ASSERT_EQ(d.strModel, L"Quorvel KX-310");
    const int size = g_arrDevices.GetSize();
    ASSERT_GE(size, 0);
    // Any size from 0 to 20 is right, since the writer may be partway through its 20 additions.
    ASSERT_LE(size, 20);
  }
  writer.join();
}

struct ReadyCase {
  const char* name;
  std::vector<DEVICEINFO> devices;
  int count;
  int first;
};

DEVICEINFO Entry(int storageMode, const wchar_t* drive, const wchar_t* installed, const wchar_t* package) {
  DEVICEINFO d;
  d.bStorageMode = static_cast<std::uint8_t>(storageMode);
  d.strDrive = drive;
  d.strFwVersion = installed;
  d.strNewFwVersion = package;
  return d;
}

TEST(ReadyDevices, CountAndFirstFollowTheirOwnRules) {
  // Counting and picking differ. The entry with storage mode 1, a drive and both versions meets
  // two counting rules, one for list entries with a package version and one for entries with both
  // versions, so it adds 2. In the last row index 0 has no package version: it is still picked as
  // first, while the count of 1 comes from index 1.
  const std::vector<ReadyCase> cases = {
      {"empty inventory", {}, 0, -1},
      {"list entry without drive", {Entry(1, L"", L"", L"0.40")}, 0, -1},
      {"list entry without package version", {Entry(1, L"E:", L"", L"")}, 0, -1},
      {"list entry with drive and package version", {Entry(1, L"E:", L"", L"0.40")}, 1, 0},
      // A list entry that also carries an installed version counts twice.
      {"list entry counted twice", {Entry(1, L"E:", L"0.30", L"0.40")}, 2, 0},
      {"driver entry with both versions", {Entry(0, L"E:", L"0.30", L"0.40")}, 1, 0},
      // Picked although not counted: the installed version alone makes it first.
      {"driver entry without package version", {Entry(0, L"E:", L"0.30", L"")}, 0, 0},
      {"driver entry with drive but no installed version", {Entry(0, L"E:", L"", L"0.40")}, 0, -1},
      {"first ready is later",
       {Entry(1, L"", L"", L"0.40"), Entry(0, L"", L"", L""), Entry(0, L"F:", L"0.1", L"0.2")},
       1,
       2},
      {"inventory order decides", {Entry(0, L"F:", L"0.1", L""), Entry(1, L"E:", L"", L"0.40")}, 1, 0},
  };
  for (const ReadyCase& c : cases) {
    EXPECT_EQ(CountReadyDevices(c.devices), c.count) << c.name;
    EXPECT_EQ(FindFirstReadyDevice(c.devices), c.first) << c.name;
  }
}

TEST_F(InventoryTest, ReadyRulesReadTheInventory) {
  // This record has no drive and is passed over, yet it still takes up index 0, so the ready one
  // is reported as 1.
  g_arrDevices.Add(Entry(0, L"", L"", L""));
  g_arrDevices.Add(Entry(1, L"E:", L"", L"0.40"));
  EXPECT_EQ(CountReadyDevices(), 1);
  EXPECT_EQ(FindFirstReadyDevice(), 1);
}

}  // namespace
}  // namespace fw
