// Drive probing through the simulated device port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "discovery/drive_probe.h"
#include "win/device_port.h"
#include "discovery_fixture.h"
#include "drive_sim.h"

namespace fw {
namespace {

using fw_sim::SimDrive;
using fw_sim::SimulatedDrives;

// Fills just the letter, type and texts. A test that needs a failing drive or a raw descriptor
// sets openFails, queryFails or rawDescriptor on the result before adding it.
SimDrive Drive(wchar_t letter, UINT type, const char* vendor, const char* product) {
  SimDrive drive;
  drive.letter = letter;
  drive.type = type;
  drive.vendor = vendor;
  drive.product = product;
  return drive;
}

DEVICEINFO Entry(const wchar_t* model, int storageMode) {
  DEVICEINFO device;
  device.strModel = model;
  device.bStorageMode = static_cast<std::uint8_t>(storageMode);
  return device;
}

// The device list and the simulator are process-wide, so both are emptied before and after each
// test; otherwise entries or drives left by one test would change the next one's result.
class DriveProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearDevices();
    SimulatedDrives::Instance().Clear();
    // Tests compare the call record as a whole list, so calls made by earlier tests must be gone.
    SimulatedDrives::Instance().ClearRecord();
    // Tests check results by position, so this order matters. Entries 0 and 2 name the same model,
    // differing in case, trailing blank and storage mode; entry 1 (KX-410D) and entry 3 (LX-310)
    // are near misses for a drive reporting KX-310.
    for (const DEVICEINFO& d : {Entry(L"Quorvel KX-310", 1), Entry(L"Quorvel KX-410D", 1), Entry(L"quorvel kx-310 ", 0),
                                Entry(L"Quorvel LX-310", 0)})
      g_arrDevices.Add(d);
  }
  void TearDown() override {
    ClearDevices();
    SimulatedDrives::Instance().Clear();
  }
  // The drive of each entry in list order; an empty string stands for an entry without a drive.
  static std::vector<std::wstring> DrivesOfEntries() {
    std::vector<std::wstring> drives;
    for (const DEVICEINFO& d : g_arrDevices.GetAll()) drives.push_back(d.strDrive);
    return drives;
  }
};

TEST_F(DriveProbeTest, ProductTextGoesToEveryEntryContainingIt) {
  // The texts are blank-padded to 8 and 16 characters, as SCSI inquiry data has them. Entry 0 ends
  // right after "KX-310", so it can match only if the padding is left out of the comparison.
  SimulatedDrives::Instance().Add(Drive(L'E', DRIVE_REMOVABLE, "QUORVEL ", "KX-310          "));
  ProbeDrives();
  EXPECT_EQ(DrivesOfEntries(), (std::vector<std::wstring>{L"E:", L"", L"E:", L""}));
  const DEVICEINFO matched = g_arrDevices.GetAt(2);
  EXPECT_EQ(matched.strVendorId, L"QUORVEL ");  // kept as reported
  EXPECT_EQ(matched.strProductId, L"KX-310          ");
  // An entry that did not match gets no identity texts either.
  EXPECT_EQ(g_arrDevices.GetAt(1).strVendorId, L"");
}

TEST_F(DriveProbeTest, LaterLetterWinsAndAGoneDriveIsDropped) {
  SimulatedDrives::Instance().Add(Drive(L'E', DRIVE_REMOVABLE, "QUORVEL", "KX-310"));
  // Matches the same two entries as E:, but its vendor is spelled in another case, so the stored
  // vendor shows which drive supplied the texts.
  SimulatedDrives::Instance().Add(Drive(L'G', DRIVE_FIXED, "Quorvel", "kx-310"));
  ProbeDrives();
  EXPECT_EQ(DrivesOfEntries(), (std::vector<std::wstring>{L"G:", L"", L"G:", L""}));
  EXPECT_EQ(g_arrDevices.GetAt(0).strVendorId, L"Quorvel");

  SimulatedDrives::Instance().Remove(L'G');
  // Entries 0 and 2 still hold G: from the first probe. Falling back to E: shows that a new probe
  // replaces the earlier assignment and does not just add to it.
  ProbeDrives();
  EXPECT_EQ(DrivesOfEntries(), (std::vector<std::wstring>{L"E:", L"", L"E:", L""}));
  SimulatedDrives::Instance().Remove(L'E');
  ProbeDrives();
  EXPECT_EQ(DrivesOfEntries(), (std::vector<std::wstring>(4, L"")));
  // The identity texts go together with the drive letter.
  EXPECT_EQ(g_arrDevices.GetAt(0).strProductId, L"");
}

TEST_F(DriveProbeTest, OnlyRemovableAndFixedDrivesAreOpened) {
  auto& drives = SimulatedDrives::Instance();
  // These four carry a product that would match entries 0 and 2, so if the type check let one
  // through, it would show in the drives as well as in the record.
  drives.Add(Drive(L'D', DRIVE_CDROM, "Q", "KX-310"));
  drives.Add(Drive(L'F', DRIVE_REMOTE, "Q", "KX-310"));
  drives.Add(Drive(L'H', DRIVE_RAMDISK, "Q", "KX-310"));
  drives.Add(Drive(L'I', DRIVE_UNKNOWN, "Q", "KX-310"));
  drives.Add(Drive(L'J', DRIVE_FIXED, "Q", "LX-310"));
  ProbeDrives();
  // The exact record proves that the type is checked before opening: the skipped drives leave no
  // "open" line.
  EXPECT_EQ(drives.Record(), (std::vector<std::string>{"open J:", "query J:"}));
  EXPECT_EQ(DrivesOfEntries(), (std::vector<std::wstring>{L"", L"", L"", L"J:"}));
}

TEST_F(DriveProbeTest, DrivesThatGiveNoUsableIdentityChangeNothing) {
  auto& drives = SimulatedDrives::Instance();
  SimDrive locked = Drive(L'E', DRIVE_REMOVABLE, "Q", "KX-310");
  locked.openFails = true;
  SimDrive failing = Drive(L'F', DRIVE_REMOVABLE, "Q", "KX-310");
  failing.queryFails = true;
  drives.Add(locked);
  drives.Add(failing);
  drives.Add(Drive(L'G', DRIVE_FIXED, "", ""));                // no texts at all
  drives.Add(Drive(L'H', DRIVE_FIXED, "SanDisk", "Ultra"));    // matches no model
  // Trimmed, this product is empty, and an empty text is contained in every model name; without a
  // check for it, I: would be given to all four entries.
  drives.Add(Drive(L'I', DRIVE_REMOVABLE, "Generic", "   "));  // blank product: names nothing
  ProbeDrives();
  EXPECT_EQ(DrivesOfEntries(), (std::vector<std::wstring>(4, L"")));
  // A failed open is followed by no query, and neither failure ends the loop: E: leaves one line,
  // F: two, and the later letters are still probed.
  EXPECT_EQ(drives.Record(), (std::vector<std::string>{"open E:", "open F:", "query F:", "open G:", "query G:",
                                                       "open H:", "query H:", "open I:", "query I:"}));
}

// Runs without the fixture, so it clears the shared simulator itself at both ends.
TEST(QueryDriveIdentity, OutTextsAndResult) {
  auto& drives = SimulatedDrives::Instance();
  drives.Clear();
  drives.Add(Drive(L'E', DRIVE_REMOVABLE, "QUORVEL ", "KX-310  "));
  SimDrive locked = Drive(L'F', DRIVE_REMOVABLE, "Q", "KX-310");
  locked.openFails = true;
  drives.Add(locked);
  drives.Add(Drive(L'G', DRIVE_REMOVABLE, "", ""));
  drives.Add(Drive(L'H', DRIVE_REMOVABLE, "\xC4pfel", ""));  // 8-bit text in the ANSI code page

  // The "old" filler tells an out-text that was left alone from one that was emptied.
  std::wstring vendor = L"old", product = L"old";
  EXPECT_TRUE(QueryDriveIdentity(L"E:", vendor, product));
  EXPECT_EQ(vendor, L"QUORVEL ");
  EXPECT_EQ(product, L"KX-310  ");
  vendor = product = L"old";
  EXPECT_FALSE(QueryDriveIdentity(L"F:", vendor, product));  // not opened: out-texts untouched
  EXPECT_EQ(vendor, L"old");
  // Unlike F:, this drive was opened and answered, so the result is false but the old vendor is
  // replaced by an empty text.
  EXPECT_FALSE(QueryDriveIdentity(L"G:", vendor, product));
  EXPECT_EQ(vendor, L"");
  EXPECT_TRUE(QueryDriveIdentity(L"H:", vendor, product));  // the vendor alone is enough
  // Converted here by the system instead of written as a literal, so the expectation holds
  // whatever the thread's ANSI code page is.
  wchar_t expected[8] = {};
  ::MultiByteToWideChar(CP_THREAD_ACP, 0, "\xC4pfel", -1, expected, 8);
  EXPECT_EQ(vendor, expected);
  EXPECT_EQ(product, L"");
  drives.Clear();
}

// Descriptors as odd drives send them: a zero offset means no text, and offsets outside the
// returned bytes are never followed.
TEST(QueryDriveIdentity, DescriptorOffsetsAreCheckedAgainstTheAnswer) {
  auto& drives = SimulatedDrives::Instance();
  drives.Clear();
  // Builds a STORAGE_DEVICE_DESCRIPTOR by hand: Version at byte 0, VendorIdOffset at 12,
  // ProductIdOffset at 16, and a text at 40 when there is room for its six characters and
  // terminator (40 + 7 = 47).
  auto raw = [](std::uint32_t vendorOffset, std::uint32_t productOffset, std::size_t size) {
    std::vector<std::uint8_t> bytes(size, 0);
    // 40 is the character code of "(", so a reader that followed a zero offset would return "("
    // where a zero version would have hidden the mistake.
    const std::uint32_t version = 40;
    std::memcpy(bytes.data(), &version, 4);
    std::memcpy(bytes.data() + 12, &vendorOffset, 4);
    std::memcpy(bytes.data() + 16, &productOffset, 4);
    if (size >= 47) std::memcpy(bytes.data() + 40, "KX-310", 7);
    return bytes;
  };
  SimDrive noVendor = Drive(L'E', DRIVE_REMOVABLE, "", "");
  noVendor.rawDescriptor = raw(0, 40, 60);
  SimDrive outside = Drive(L'F', DRIVE_REMOVABLE, "", "");
  // Both offsets lie past the 60 bytes returned, the second at the largest signed 32-bit value,
  // where careless offset arithmetic could overflow.
  outside.rawDescriptor = raw(5000, 0x7FFFFFFF, 60);
  drives.Add(noVendor);
  drives.Add(outside);
  std::wstring vendor, product;
  EXPECT_TRUE(QueryDriveIdentity(L"E:", vendor, product));
  EXPECT_EQ(vendor, L"");  // not "(" from the Version field
  EXPECT_EQ(product, L"KX-310");
  EXPECT_FALSE(QueryDriveIdentity(L"F:", vendor, product));
  // The product still held "KX-310" from E:, so an empty text shows it was reset.
  EXPECT_EQ(product, L"");
  drives.Clear();
}

// The simulator's drives carry their type and leave the mask when removed.
TEST(SimulatedDrives, TypeChangesAndRemovalReachThePort) {
  auto& drives = SimulatedDrives::Instance();
  drives.Add(Drive(L'M', DRIVE_REMOVABLE, "QUORVEL", "KX-310"));
  // Bit 0 of the mask is A:, so M: is bit 12. Testing that bit alone keeps the check independent
  // of other drives.
  EXPECT_NE(PortGetLogicalDrives() & (1u << (L'M' - L'A')), 0u);
  EXPECT_EQ(PortGetDriveType(L"M:"), static_cast<UINT>(DRIVE_REMOVABLE));
  drives.SetType(L'M', DRIVE_FIXED);
  // The type is found with or without the trailing backslash.
  EXPECT_EQ(PortGetDriveType(L"M:\\"), static_cast<UINT>(DRIVE_FIXED));
  drives.Remove(L'M');
  EXPECT_EQ(PortGetLogicalDrives() & (1u << (L'M' - L'A')), 0u);
}

TEST(SimulatedDrives, PassThroughFailsWithoutATarget) {
  auto& drives = SimulatedDrives::Instance();
  drives.Clear();
  drives.Add(Drive(L'E', DRIVE_REMOVABLE, "Q", "KX-310"));
  DeviceVolume volume;
  ASSERT_EQ(volume.Open(L"E:", GENERIC_READ | GENERIC_WRITE), 0u);
  unsigned char block[80] = {};
  // Starts non-zero so that the 0 expected below must have been written by the failed call.
  DWORD returned = 1;
  EXPECT_EQ(volume.ScsiPassThroughDirect(block, sizeof(block), &returned), DWORD(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(returned, 0u);

  struct Target : fw_sim::ScsiTarget {
    wchar_t seen = 0;
    bool succeed = true;
    bool PassThroughDirect(wchar_t letter, void*, DWORD size, DWORD* returnedBytes) override {
      seen = letter;
      *returnedBytes = succeed ? size : 0;
      return succeed;  // a failure that sets no error, as a driver may give
    }
  } target;
  drives.SetScsiTarget(&target);
  // The volume was opened before the target was set, so the target is looked up per request, not
  // at opening.
  EXPECT_EQ(volume.ScsiPassThroughDirect(block, sizeof(block), &returned), 0u);
  EXPECT_EQ(target.seen, L'E');
  EXPECT_EQ(returned, sizeof(block));
  // An earlier call's error still stands: the failed request is told as one without an error.
  target.succeed = false;
  ::SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(volume.ScsiPassThroughDirect(block, sizeof(block), &returned), fw::kFailedWithoutSystemError);
  // The target is a local object, so the simulator must let go of its pointer before this test
  // returns.
  drives.SetScsiTarget(nullptr);
  volume.Close();
  // With no target set, an open volume would give ERROR_NOT_SUPPORTED; the closed handle is
  // reported first.
  EXPECT_EQ(volume.ScsiPassThroughDirect(block, sizeof(block), &returned), DWORD(ERROR_INVALID_HANDLE));
  drives.Clear();
}

TEST(SimulatedDrives, ScenarioFileDescribesDrives) {
  test::ScratchFolder folder(L"fw_sim_scenario");
  // Section letters are given in both cases, the quotes keep the product's trailing blanks, and
  // [other] must add no drive although it has a valid type.
  test::WriteBytes(folder.Sub(L"drives.ini"),
                   "[drive.e]\r\ntype=removable\r\nvendor=QUORVEL\r\nproduct=\"KX-310    \"\r\n"
                   "[drive.K]\r\ntype=cdrom\r\nproduct=KX-310\r\n"
                   "[other]\r\ntype=fixed\r\n");
  auto& drives = SimulatedDrives::Instance();
  drives.Clear();
  ASSERT_TRUE(drives.LoadScenario(folder.Sub(L"drives.ini")));
  // Exactly E: (bit 4) and K: (bit 10), that is 16 + 1024 = 1040. Comparing the whole mask is
  // possible because the simulator was cleared before loading.
  EXPECT_EQ(PortGetLogicalDrives(), (1u << 4) | (1u << 10));
  EXPECT_EQ(PortGetDriveType(L"K:"), static_cast<UINT>(DRIVE_CDROM));
  std::wstring vendor, product;
  EXPECT_TRUE(QueryDriveIdentity(L"E:", vendor, product));
  EXPECT_EQ(product, L"KX-310    ");
  drives.Clear();
  EXPECT_FALSE(drives.LoadScenario(folder.Sub(L"missing.ini")));
}

}  // namespace
}  // namespace fw
