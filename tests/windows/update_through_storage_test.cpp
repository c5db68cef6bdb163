// The storage-mode update through the simulated device port: the simulated scanner records
// every pass-through request and keeps what it was sent; every wait runs on a virtual clock.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "../sim/file_failure_sim.h"
#include "dialog_driver.h"
#include "discovery/device_info.h"
#include "model_folder.h"
#include "storage_card.h"
#include "storage_scanner.h"
#include "storage_scsi_target.h"
#include "journal/update_journal.h"
#include "journal_watch.h"
#include "test_files.h"
#include "test_paths.h"
#include "update/journaled_update.h"
#include "update/update_through_storage.h"
#include "virtual_clock.h"

namespace {

using fw::update_test::ModelFolder;
using fw::update_test::PatternBytes;
using fw_sim::StorageFaultKind;
using fw_sim::StorageRequest;
using fw_sim::StorageScenario;
using fw_sim::StorageStep;

// Ten chunks of 65,536 bytes hold 655,360 of these bytes. The remaining 32,612 travel in an
// eleventh chunk, which is why 11 recurs as the chunk count in the tests that use the sample
// package.
constexpr std::uint32_t kSampleImageSize = 687'972;

// One scanner in storage mode on the card's drive, listed as inventory entry 0.
class StorageUpdate {
 public:
  // The inventory is global, so it is emptied before the device is added; otherwise the device
  // would not sit at index 0, which Run passes. The drives' record is cleared last, so that it
  // holds only what the update itself opens.
  explicit StorageUpdate(const std::wstring& model, StorageScenario scenario = {})
      : m_card(),
        m_scanner(std::move(scenario), &m_clock),
        m_target(m_card.Letter(), m_scanner),
        m_clockOverride(m_clock) {
    fw::ClearDevices();
    fw::DEVICEINFO device;
    device.strModel = model;
    device.strDrive = m_card.Drive();
    device.bStorageMode = 1;
    fw::g_arrDevices.Add(device);
    fw_sim::SimulatedDrives::Instance().ClearRecord();
  }
  // Empties the global inventory again, so that a later test does not find a device whose
  // simulated drive is gone.
  ~StorageUpdate() { fw::ClearDevices(); }

  fw::UpdateResult Run() { return fw::UpdateThroughStorage(0); }
  const fw_sim::StorageScanner& Scanner() const { return m_scanner; }
  fw_sim::VirtualClock& Clock() { return m_clock; }

  // Takes StorageRequest::IsCommand or IsQuery as a member pointer, so one counter serves both
  // kinds of request. The same code can be used by both: command 4 and query 4 are counted apart.
  std::size_t Count(bool (StorageRequest::*is)(std::uint8_t) const, std::uint8_t code) const {
    const auto& requests = m_scanner.Requests();
    return std::size_t(
        std::count_if(requests.begin(), requests.end(), [&](const StorageRequest& r) { return (r.*is)(code); }));
  }

 private:
  fw_sim::StorageCard m_card;
  // The order of these members matters. The scanner is given the clock's address and the target
  // refers to the scanner, so each must be constructed after what it uses. Destruction runs in
  // reverse: the clock override ends first, while the clock still exists.
  fw_sim::VirtualClock m_clock;
  fw_sim::StorageScanner m_scanner;
  fw_sim::StorageScsiTarget m_target;
  fw::ScopedClockOverride m_clockOverride;
};

std::wstring SamplePackageModel() { return fw::test::SampleDataFolder() + L"\\FW\\Quorvel KX-310"; }

std::string NarrowTempPath(const char* name) {
  char folder[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, folder);
  // GetTempPathA returns the folder with its trailing backslash, so the name is appended directly.
  return std::string(folder) + name;
}

TEST(UpdateThroughStorage, SampleImageReachesTheDeviceByteForByte) {
  ModelFolder model(L"Storage Sample Model");
  model.CopyFrom(SamplePackageModel());
  const std::wstring imagePath = model.Folder() + L"QuorvelKX310_FW_V0.40.bin";
  const auto image = fw::update_test::ReadBytes(imagePath);
  // The chunk count, the last chunk's length and the padding checked below all follow from this
  // size, so a different package image stops the test here.
  ASSERT_EQ(image.size(), kSampleImageSize);

  StorageUpdate update(model.Model());
  ASSERT_EQ(update.Run(), fw::kUpdateDone);

  const auto& chunks = update.Scanner().Chunks();
  // Must stop the test on a mismatch, because the loop below indexes eleven entries.
  ASSERT_EQ(chunks.size(), 11u);
  for (std::uint32_t i = 0; i < 11; ++i) {
    // Addresses start at 0x4000 and advance by one full chunk: chunk 1 is at 0x14000, chunk 10 at
    // 0xA4000.
    EXPECT_EQ(chunks[i].address, 0x4000u + 0x10000u * i);
    // The last 32,612 bytes are sent as 32,768, the next multiple of 4,096 (8 x 4,096).
    EXPECT_EQ(chunks[i].length, i < 10 ? 65536u : 32768u);
  }
  EXPECT_TRUE(update.Scanner().Finished());
  EXPECT_EQ(update.Count(&StorageRequest::IsCommand, 6), 1u);

  // The image the scanner received, written out and compared with the package image.
  const std::string receivedPath = NarrowTempPath("fw-received-image.bin");
  ASSERT_TRUE(update.Scanner().WriteReceivedImage(receivedPath));
  const auto received = fw::update_test::ReadBytes(std::wstring(receivedPath.begin(), receivedPath.end()));
  ::DeleteFileA(receivedPath.c_str());
  // This is 688,128 bytes, 156 more than the image. The two checks below read up to and beyond the
  // image's size within this buffer, so a shorter one has to stop the test first.
  ASSERT_EQ(received.size(), 10u * 65536u + 32768u);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), received.begin()));
  EXPECT_TRUE(std::all_of(received.begin() + kSampleImageSize, received.end(), [](auto b) { return b == 0; }));

  // Every block as the storage stack saw it: query and command fields, in this process's own
  // structure (44 bytes with the sense area at 48 in a 32-bit process, 56 and 60 in a 64-bit one).
  for (const StorageRequest& r : update.Scanner().Requests()) {
    EXPECT_EQ(r.length, sizeof(SCSI_PASS_THROUGH_DIRECT));
    // The sense area of 32 bytes follows the structure: 48 + 32 = 80 in a 32-bit process. In a
    // 64-bit one 60 + 32 = 92, which pointer alignment rounds up to 96. The length field above
    // counts the structure alone, without the sense area.
    EXPECT_EQ(r.block.size(), sizeof(void*) == 8 ? 96u : 80u);
    EXPECT_EQ(r.targetId, 1);
    EXPECT_EQ(r.pathId, 0);
    EXPECT_EQ(r.lun, 0);
    EXPECT_EQ(r.cdbLength, 16);
    EXPECT_EQ(r.senseInfoLength, 32);
    EXPECT_EQ(r.timeOutValue, 30u);
    EXPECT_EQ(r.senseInfoOffset, sizeof(void*) == 8 ? 60u : 48u);
    // A 0xFF in byte 10 of the command block marks a query, which reads 16 bytes from the device.
    // Other requests send data out, and their declared length must equal the payload the scanner
    // took.
    EXPECT_EQ(r.dataIn, r.cdb[10] == 0xFF ? 1 : 0);
    EXPECT_EQ(r.dataTransferLength, r.cdb[10] == 0xFF ? 16u : r.payload.size());
  }
}

TEST(UpdateThroughStorage, ChunksBySize) {
  struct Case {
    std::uint32_t size;
    std::vector<std::uint32_t> lengths;
  };
  // 100 bytes are padded to a single block of 4,096. An image of exactly three full chunks must
  // give three and no fourth, empty or padded one.
  const Case cases[] = {{100, {4096}}, {3 * 65536, {65536, 65536, 65536}}};
  for (const Case& c : cases) {
    ModelFolder model(L"Storage Size Model");
    model.Add(L"ver.txt", {'1'});
    model.Add(L"fw.bin", PatternBytes(c.size));
    // Built anew for each case, so the scanner's chunks and received image belong to this size
    // alone.
    StorageUpdate update(model.Model());
    ASSERT_EQ(update.Run(), fw::kUpdateDone) << c.size;
    std::vector<std::uint32_t> lengths;
    for (const auto& chunk : update.Scanner().Chunks()) lengths.push_back(chunk.length);
    EXPECT_EQ(lengths, c.lengths) << c.size;
    EXPECT_EQ(update.Scanner().Chunks().front().address, 0x4000u);
    const auto received = update.Scanner().ReceivedImage();
    const auto sent = PatternBytes(c.size);
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), received.begin())) << c.size;
    EXPECT_TRUE(std::all_of(received.begin() + c.size, received.end(), [](auto b) { return b == 0; })) << c.size;
    EXPECT_TRUE(update.Scanner().Finished());
  }
}

TEST(UpdateThroughStorage, ThreeBusyRepliesCostThreeHundredMilliseconds) {
  ModelFolder model(L"Storage Busy Model");
  model.Add(L"fw.bin", PatternBytes(100));
  StorageScenario scenario;
  // The image of 100 bytes fits in one chunk, so one entry covers the whole transfer.
  scenario.busyRepliesBeforeChunk = {3};
  StorageUpdate update(model.Model(), scenario);
  ASSERT_EQ(update.Run(), fw::kUpdateDone);
  // Three busy replies and the one that ends the wait.
  EXPECT_EQ(update.Count(&StorageRequest::IsQuery, 3), 4u);
  const auto& requests = update.Scanner().Requests();
  // Command 4 sets the address and opens a chunk, so its arrival time shows how long the busy wait
  // lasted. On the virtual clock three waits of 100 ms give exactly 300.
  const auto address = std::find_if(requests.begin(), requests.end(), [](auto& r) { return r.IsCommand(4); });
  ASSERT_NE(address, requests.end());
  EXPECT_EQ(address->receivedAt, 300u);
}

// Every command step failing at every chunk of the sample image.
TEST(UpdateThroughStorage, FailingStepAtEveryChunk) {
  ModelFolder model(L"Storage Sample Model");
  model.CopyFrom(SamplePackageModel());
  for (StorageStep step : {StorageStep::SetAddress, StorageStep::WriteData, StorageStep::Finish}) {
    // The finish is sent once for the whole image, while the address and the data are sent for
    // each chunk. That makes 11 + 11 + 1 = 23 runs over the same model folder.
    for (int failing = 0; failing < (step == StorageStep::Finish ? 1 : 11); ++failing) {
      StorageScenario scenario;
      scenario.faults = {{step, failing, StorageFaultKind::CommandFails}};
      StorageUpdate update(model.Model(), scenario);
      const std::string what = "step " + std::to_string(int(step)) + " chunk " + std::to_string(failing);
      EXPECT_EQ(update.Run(), fw::kUpdateStorageFailed) << what;
      const auto& requests = update.Scanner().Requests();
      if (step == StorageStep::Finish) {
        // By the time the finish is refused, the whole image has been transferred.
        EXPECT_EQ(update.Scanner().Chunks().size(), 11u) << what;
        EXPECT_TRUE(requests.back().IsCommand(6)) << what;  // no status poll after a refused finish
        continue;
      }
      // An image sent only in part must never be followed by the finish command.
      EXPECT_EQ(update.Count(&StorageRequest::IsCommand, 6), 0u) << what;
      // The failing chunk's own address command is counted, but its data is not among the stored
      // chunks. With failing = 3 there are four address commands and three chunks, whichever of
      // the two steps fails.
      EXPECT_EQ(update.Count(&StorageRequest::IsCommand, 4), std::size_t(failing + 1)) << what;
      EXPECT_EQ(update.Scanner().Chunks().size(), std::size_t(failing)) << what;
      ASSERT_FALSE(requests.empty());
      // After a failed chunk step the update still sends query 6 and then stops; a refused finish,
      // handled above, gets no such query.
      EXPECT_TRUE(requests.back().IsQuery(6)) << what;
    }
  }
}

// Each attempt leaves one journal line naming the failing step, its chunk and the device's error.
TEST(UpdateThroughStorage, JournalNamesTheFailingStep) {
  ModelFolder model(L"Storage Journal Model");
  model.CopyFrom(SamplePackageModel());
  struct Case {
    const char* what;
    std::vector<fw_sim::StorageFault> faults;
    fw::UpdateResult result;
    std::string tail;
  };
  // The offsets are positions in the image, not device addresses: chunk 3 is journaled as 3 x
  // 0x10000 = 0x00030000, although it is written at 0x34000. Error 1117 is ERROR_IO_DEVICE.
  const Case cases[] = {
      {"success", {}, fw::kUpdateDone, "\tresult=1 done\r\n"},
      {"address of chunk 0",
       {{StorageStep::SetAddress, 0, StorageFaultKind::CommandFails}},
       fw::kUpdateStorageFailed,
       "\tresult=7 storage transfer failed\tstep=set address at image offset 0x00000000\terror=1117 "},
      {"data of chunk 3",
       {{StorageStep::WriteData, 3, StorageFaultKind::CommandFails}},
       fw::kUpdateStorageFailed,
       "\tstep=write data at image offset 0x00030000\terror=1117 "},
      {"finish",
       {{StorageStep::Finish, 0, StorageFaultKind::CommandFails}},
       fw::kUpdateStorageFailed,
       "\tstep=finish\terror=1117 "},
  };
  for (const Case& c : cases) {
    StorageScenario scenario;
    scenario.faults = c.faults;
    StorageUpdate update(model.Model(), scenario);
    const std::wstring journal = fw::UpdateJournalPath();
    // The journal grows from case to case, so its length before the run marks where this attempt's
    // text begins.
    const std::size_t before = fw::test::ReadText(journal).size();
    EXPECT_EQ(fw::RunJournaledUpdate(fw::kDeviceListMode, fw::UpdatePath::kStorage, 0), c.result) << c.what;
    const std::string line = fw::test::ReadText(journal).substr(before);
    EXPECT_NE(line.find("\tupdate\tmode=device list\tpath=storage\tmodel=Storage Journal Model\tdrive="),
              std::string::npos)
        << c.what << ": " << line;
    // Searched for anywhere in the line, because a failure's error number is followed by more
    // text. The success text includes the line end, which proves that no step or error comes after
    // the result.
    EXPECT_NE(line.find(c.tail), std::string::npos) << c.what << ": " << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << c.what << ": one line";
  }
}

TEST(UpdateThroughStorage, WriteNeverReportedDoneEndsWithoutFinish) {
  ModelFolder model(L"Storage Stuck Model");
  // Two chunks' worth of data, so that the single address command counted below shows the second
  // chunk was never begun.
  model.Add(L"fw.bin", PatternBytes(70000));
  StorageScenario scenario;
  scenario.faults = {{StorageStep::WriteData, 0, StorageFaultKind::NeverDone}};
  StorageUpdate update(model.Model(), scenario);
  EXPECT_EQ(update.Run(), fw::kUpdateStorageFailed);
  EXPECT_EQ(update.Count(&StorageRequest::IsCommand, 6), 0u);
  EXPECT_EQ(update.Count(&StorageRequest::IsCommand, 4), 1u);
  EXPECT_EQ(update.Count(&StorageRequest::IsQuery, 4), 1u + 1500u);  // 1 after the address, 30 s at 20 ms
  EXPECT_GE(update.Clock().NowMilliseconds(), 30000u);
  // Leaves room for one 30-second wait only; a second attempt at the stuck chunk would pass this
  // bound. The time is virtual, so the test itself does not wait.
  EXPECT_LT(update.Clock().NowMilliseconds(), 31000u);
}

TEST(UpdateThroughStorage, NothingIsSentWithoutVolumeOrImage) {
  {
    ModelFolder model(L"Storage No Image Model");
    model.Add(L"ver.txt", {'1'});
    StorageUpdate update(model.Model());
    EXPECT_EQ(update.Run(), fw::kUpdateStorageFailed);
    EXPECT_TRUE(update.Scanner().Requests().empty());
    // The volume is opened even though no image is found, and nothing else is recorded for the
    // drives.
    EXPECT_EQ(fw_sim::SimulatedDrives::Instance().Record(), std::vector<std::string>{"open C:"});
  }
  {
    ModelFolder model(L"Storage Empty Image Model");
    // The file exists but holds no bytes. With no chunk to send, a transfer loop alone would have
    // nothing to fail on.
    model.Add(L"fw.bin", {});
    StorageUpdate update(model.Model());
    EXPECT_EQ(update.Run(), fw::kUpdateStorageFailed);  // an empty image is never "completed"
    EXPECT_TRUE(update.Scanner().Requests().empty());
  }
  {
    ModelFolder model(L"Storage No Volume Model");
    model.Add(L"fw.bin", PatternBytes(100));
    StorageUpdate update(model.Model());
    // Changed after the fixture has set up the card's drive, so the scanner is still reachable
    // there. The empty request list below shows that the update used the inventory's drive and did
    // not fall back to the card.
    fw::g_arrDevices.ForEach([](fw::DEVICEINFO& device) { device.strDrive = L"R:"; });  // no drive there
    EXPECT_EQ(update.Run(), fw::kUpdateStorageFailed);
    EXPECT_TRUE(update.Scanner().Requests().empty());
  }
}

// A search that found only a folder named like an image ends with no image: the journal gives
// "file not found", never the error a finished listing leaves behind.
TEST(UpdateThroughStorage, MissingImageIsJournaledWithItsOwnError) {
  ModelFolder model(L"Storage Folder Image Model");
  model.Add(L"ver.txt", {'1'});
  model.AddFolder(L"fw.bin");
  StorageUpdate update(model.Model());
  const fw::test::JournalWatch journal;
  EXPECT_EQ(fw::RunJournaledUpdate(fw::kDeviceListMode, fw::UpdatePath::kStorage, 0), fw::kUpdateStorageFailed);
  // Error 2 is ERROR_FILE_NOT_FOUND; a listing that has run out would leave ERROR_NO_MORE_FILES,
  // 18.
  EXPECT_TRUE(journal.HasLineWith({"\tresult=7 storage transfer failed\tstep=find the firmware image ", "\terror=2 "}))
      << journal.Added();
  EXPECT_TRUE(update.Scanner().Requests().empty());
}

// A step that fails journals the error of the call that failed, never one read later: the image
// read (its failure made by the file-system seam, so the thread's last error never holds it) and
// the volume's open.
TEST(UpdateThroughStorage, FailuresAreJournaledWithTheErrorOfTheFailingCall) {
  ModelFolder model(L"Storage Failing Call Model");
  model.Add(L"fw.bin", PatternBytes(70000));
  {
    StorageUpdate update(model.Model());
    // A run without a failure tells the number of the image's first read.
    std::uint64_t readAt = 0;
    {
      // Call numbers start at 1, so 0 matches no call: this scope only records.
      fw_sim::ScopedFileFailure record(0, 0);
      ASSERT_EQ(update.Run(), fw::kUpdateDone);
      const auto recorded = record.Recorded();
      bool opened = false;
      // Finds the first read that follows the opening of fw.bin, passing over reads of files
      // opened earlier. The index is turned into a call number by adding 1: a read at index 5 is
      // call 6. The loop ends once it is found.
      for (size_t i = 0; i < recorded.size() && !readAt; ++i) {
        if (recorded[i].call == fw::FileSystemCall::kOpenFile && recorded[i].strPath == model.Folder() + L"fw.bin")
          opened = true;
        else if (opened && recorded[i].call == fw::FileSystemCall::kReadFile)
          readAt = i + 1;
      }
    }
    // With 0 the next scope would inject nothing and the update would succeed.
    ASSERT_NE(readAt, 0u);
    ::SetLastError(ERROR_SUCCESS);
    const fw::test::JournalWatch journal;
    {
      // The recorded number fits only if the journaled run makes the same file-system calls up to
      // the image's read. The step named in the journal line confirms that the failure landed
      // there.
      fw_sim::ScopedFileFailure inject(readAt, ERROR_CRC);
      EXPECT_EQ(fw::RunJournaledUpdate(fw::kDeviceListMode, fw::UpdatePath::kStorage, 0), fw::kUpdateStorageFailed);
      EXPECT_TRUE(inject.Injected());
    }
    // Error 23 is the injected ERROR_CRC. The thread's last error was reset beforehand, so a line
    // built from GetLastError would not show it.
    EXPECT_TRUE(journal.HasLineWith({"\tresult=7 storage transfer failed\tstep=read the firmware image\terror=23 "}))
        << journal.Added();
  }
  {
    StorageUpdate update(model.Model());
    fw_sim::SimDrive drive;
    ASSERT_TRUE(fw_sim::SimulatedDrives::Instance().Find(fw::g_arrDevices.GetAt(0).strDrive[0], &drive));
    drive.openFails = true;
    // Find filled a local copy, so the changed flag reaches the simulation only when the drive is
    // added again.
    fw_sim::SimulatedDrives::Instance().Add(drive);
    const fw::test::JournalWatch journal;
    EXPECT_EQ(fw::RunJournaledUpdate(fw::kDeviceListMode, fw::UpdatePath::kStorage, 0), fw::kUpdateStorageFailed);
    // Error 5 is ERROR_ACCESS_DENIED, here from the simulated open.
    EXPECT_TRUE(journal.HasLineWith({"\tresult=7 storage transfer failed\tstep=open the volume\terror=5 "}))
        << journal.Added();
    EXPECT_TRUE(update.Scanner().Requests().empty());
  }
}

// An exception inside the update (here from the port, mid-transfer) leaves the attempt's journal
// line, with what was thrown, and goes on up to the caller, which decides how the run ends.
TEST(UpdateThroughStorage, AnExceptionInsideTheUpdateIsJournaledAndGoesOnUp) {
  ModelFolder model(L"Storage Throwing Model");
  // Four chunks (3 x 65,536 = 196,608, and 3,392 bytes more), so a throw at chunk 1 falls between
  // data already sent and data still to come.
  model.Add(L"fw.bin", PatternBytes(200000));
  StorageScenario scenario;
  scenario.faults = {{StorageStep::WriteData, 1, StorageFaultKind::Throws}};
  StorageUpdate update(model.Model(), scenario);
  const fw::test::JournalWatch journal;
  EXPECT_THROW(fw::RunJournaledUpdate(fw::kGuidedMode, fw::UpdatePath::kStorage, 0), std::runtime_error);
  // No result was returned, so the line carries 0, "not run", and the exception's own text takes
  // its place in the step field.
  EXPECT_TRUE(
      journal.HasLineWith({"\tupdate\tmode=guided\tpath=storage\tmodel=Storage Throwing Model\t",
                           "\tresult=0 not run\tstep=the update ended on an exception: the simulated scanner threw"}))
      << journal.Added();
}

TEST(UpdateThroughStorage, IndexOutsideTheInventoryThrows) {
  // With the inventory empty even index 0 is out of range; -1 covers the negative side. No
  // simulated drive is set up, as the index has to be refused before one is needed.
  fw::ClearDevices();
  EXPECT_THROW(fw::UpdateThroughStorage(0), fw::CInvalidArgException);
  EXPECT_THROW(fw::UpdateThroughStorage(-1), fw::CInvalidArgException);
}

}  // namespace
