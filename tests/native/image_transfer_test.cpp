// The storage-mode transfer loop against the simulated scanner, in virtual time. The transport
// builds the real pass-through blocks; the simulator decodes them by its own reading.
#include "update/image_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "storage_scanner.h"
#include "virtual_clock.h"

namespace {

using fw_sim::StorageFault;
using fw_sim::StorageFaultKind;
using fw_sim::StorageRequest;
using fw_sim::StorageScanner;
using fw_sim::StorageScenario;
using fw_sim::StorageStep;

// Ten full chunks of 65,536 bytes leave 32,612, which round up to 32,768, a multiple of 4,096,
// with 156 zero bytes at the end.
constexpr std::uint32_t kSampleImageSize = 687'972;

// Joins the transfer loop to the simulator by building a pass-through block for each request and
// handing it over with its data buffer. It keeps a reference, so the scanner must outlive it.
class SimulatedTransport final : public fw::ScsiTransport {
 public:
  explicit SimulatedTransport(StorageScanner& scanner) : m_scanner(scanner) {}
  // A query carries no payload and fills the reply; Command below does the reverse, so each passes
  // null for the buffer it lacks.
  std::uint32_t Query(std::uint8_t code, fw::QueryReply& reply) override {
    const auto block = fw::MakeQueryBlock(fw::kPassThroughLayout32, code, 0);
    return m_scanner.Execute(block.data(), block.size(), nullptr, reply.data());
  }
  std::uint32_t Command(std::uint8_t code, const std::uint8_t* payload, std::uint32_t length) override {
    const auto block = fw::MakeCommandBlock(fw::kPassThroughLayout32, code, 0, length);
    return m_scanner.Execute(block.data(), block.size(), payload, nullptr);
  }

 private:
  StorageScanner& m_scanner;
};

// The image with its zero tail, as the shell holds it in memory.
std::vector<std::uint8_t> MakeImage(std::uint32_t size) {
  // The last chunk is rounded up to a multiple of 4,096 and so reads past the image. The tail
  // keeps that read inside the buffer and makes the extra bytes zero.
  std::vector<std::uint8_t> buffer(size + fw::kImageZeroTail, 0);
  // The product alone repeats every 256 bytes, which would make all full chunks alike. The i / 251
  // term shifts the pattern, so a chunk sent twice or out of order shows up in the comparison.
  for (std::uint32_t i = 0; i < size; ++i) buffer[i] = std::uint8_t((i * 131u + i / 251u) | 1u);  // never 0
  return buffer;
}

// Holds copies of what the scanner and the clock recorded, since both are gone when Transfer
// returns.
struct TransferRun {
  fw::UpdateResult result;
  std::vector<StorageRequest> requests;
  std::vector<fw_sim::ReceivedChunk> chunks;
  std::vector<std::uint8_t> received;
  std::vector<std::uint32_t> sleeps;
  bool finished;
};

// Runs one whole transfer on a fresh scanner and clock. Both sides share the clock, so the waits
// of the loop are the time the scanner sees, and thirty seconds of polling cost no real time.
TransferRun Transfer(std::uint32_t size, StorageScenario scenario = {}) {
  fw_sim::VirtualClock clock;
  StorageScanner scanner(std::move(scenario), &clock);
  SimulatedTransport transport(scanner);
  const auto image = MakeImage(size);
  TransferRun run;
  run.result = fw::TransferImage(transport, clock, image.data(), size);
  run.requests = scanner.Requests();
  run.chunks = scanner.Chunks();
  run.received = scanner.ReceivedImage();
  run.sleeps = clock.Sleeps();
  run.finished = scanner.Finished();
  return run;
}

// Counts commands as the scanner received them, including one that a fault then makes fail.
std::size_t CountCommands(const TransferRun& run, std::uint8_t code) {
  return std::size_t(std::count_if(run.requests.begin(), run.requests.end(),
                                   [code](const StorageRequest& r) { return r.IsCommand(code); }));
}

TEST(ImageTransfer, SampleSizedImageArrivesWholeInElevenChunks) {
  const TransferRun run = Transfer(kSampleImageSize);
  ASSERT_EQ(run.result, fw::kUpdateDone);
  ASSERT_EQ(run.chunks.size(), 11u);
  for (std::uint32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(run.chunks[i].address, 0x4000u + i * 0x10000u);
    EXPECT_EQ(run.chunks[i].length, 65536u);
  }
  // 0x4000 + 10 * 0x10000; the address advances by full chunks, whatever the length of the last
  // one.
  EXPECT_EQ(run.chunks[10].address, 0xA4000u);
  EXPECT_EQ(run.chunks[10].length, 32768u);

  const auto image = MakeImage(kSampleImageSize);
  ASSERT_EQ(run.received.size(), 10u * 65536u + 32768u);
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + kSampleImageSize, run.received.begin()));
  // Image bytes are never 0, so zeros from the image's end onward can come only from the tail.
  EXPECT_TRUE(std::all_of(run.received.begin() + kSampleImageSize, run.received.end(), [](auto b) { return b == 0; }));
  EXPECT_EQ(run.received.size() - kSampleImageSize, 156u);

  EXPECT_TRUE(run.finished);
  EXPECT_TRUE(run.requests.back().IsQuery(4));
  const auto finish =
      std::find_if(run.requests.begin(), run.requests.end(), [](const StorageRequest& r) { return r.IsCommand(6); });
  ASSERT_NE(finish, run.requests.end());
  EXPECT_EQ(finish->payload, std::vector<std::uint8_t>(4, 0));
  EXPECT_EQ(CountCommands(run, 6), 1u);
  // After the finish command the loop may only poll its status; any further chunk or query 3, 5 or
  // 6 fails here.
  for (auto r = finish + 1; r != run.requests.end(); ++r) EXPECT_TRUE(r->IsQuery(4));
}

TEST(ImageTransfer, ChunkLengthsByImageSize) {
  struct Case {
    std::uint32_t size;
    std::vector<std::uint32_t> lengths;
  };
  // Only the last chunk is rounded: 4,097 bytes become 8,192, and 65,537 become a full chunk plus
  // 4,096. An exact multiple of 65,536 must not bring an empty chunk behind it.
  const Case cases[] = {
      {100, {4096}},  // 100 image bytes and 3,996 zero bytes
      {4096, {4096}},         {4097, {8192}}, {3 * 65536, {65536, 65536, 65536}},  // full chunks only
      {65537, {65536, 4096}},
  };
  for (const Case& c : cases) {
    const TransferRun run = Transfer(c.size);
    EXPECT_EQ(run.result, fw::kUpdateDone) << c.size;
    std::vector<std::uint32_t> lengths;
    for (std::size_t i = 0; i < run.chunks.size(); ++i) {
      lengths.push_back(run.chunks[i].length);
      EXPECT_EQ(run.chunks[i].address, 0x4000u + 0x10000u * i) << c.size;
    }
    EXPECT_EQ(lengths, c.lengths) << c.size;
    const auto image = MakeImage(c.size);
    ASSERT_GE(run.received.size(), c.size);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + c.size, run.received.begin())) << c.size;
    EXPECT_TRUE(std::all_of(run.received.begin() + c.size, run.received.end(), [](auto b) { return b == 0; }))
        << c.size;
    EXPECT_TRUE(run.finished) << c.size;
  }
}

// Per chunk: query 3, query 5, set address, its status polls, write data, its polls, query 6.
TEST(ImageTransfer, RequestOrderAndWaitsOfOneChunk) {
  StorageScenario scenario;
  // Two polls report "not done" and the third "done", hence three q4 after each command.
  scenario.statusPollsBeforeDone = 2;
  const TransferRun run = Transfer(100, scenario);
  ASSERT_EQ(run.result, fw::kUpdateDone);
  // Byte 10 of the CDB is 0xFF for a query, whose code is in byte 11; a command has its code in
  // byte 12.
  std::vector<std::string> seen;
  for (const StorageRequest& r : run.requests)
    seen.push_back((r.cdb[10] == 0xFF ? "q" : "c") + std::to_string(r.cdb[10] == 0xFF ? r.cdb[11] : r.cdb[12]));
  const std::vector<std::string> expected = {"q3", "q5", "c4", "q4", "q4", "q4", "c5", "q4",
                                             "q4", "q4", "q6", "c6", "q4", "q4", "q4"};
  EXPECT_EQ(seen, expected);
  // One wait for each of the nine status polls: 1 ms for set address and finish, 20 ms for write
  // data.
  const std::vector<std::uint32_t> waits = {1, 1, 1, 20, 20, 20, 1, 1, 1};
  EXPECT_EQ(run.sleeps, waits);
  const StorageRequest& address = run.requests[2];
  // The address 0x4000 travels with its high byte first.
  EXPECT_EQ(address.payload, (std::vector<std::uint8_t>{0x00, 0x00, 0x40, 0x00}));
}

TEST(ImageTransfer, BusyRepliesDelayTheChunkByAHundredMillisecondsEach) {
  StorageScenario scenario;
  // One entry per chunk, for the three chunks of this image.
  scenario.busyRepliesBeforeChunk = {3, 0, 1};
  fw_sim::VirtualClock clock;
  StorageScanner scanner(scenario, &clock);
  SimulatedTransport transport(scanner);
  const auto image = MakeImage(3 * 65536);
  ASSERT_EQ(fw::TransferImage(transport, clock, image.data(), 3 * 65536), fw::kUpdateDone);

  const auto& requests = scanner.Requests();
  const auto firstAddress = std::find_if(requests.begin(), requests.end(), [](auto& r) { return r.IsCommand(4); });
  // Three busy replies and the one that reports ready.
  EXPECT_EQ(std::count_if(requests.begin(), firstAddress, [](auto& r) { return r.IsQuery(3); }), 4);
  EXPECT_EQ(firstAddress->receivedAt, 300u);
  const auto sleeps = clock.Sleeps();
  EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 100u), 4);  // 3 before chunk 0, 1 before chunk 2
}

TEST(ImageTransfer, FailedBusyQueryEndsTheWaitAndTheChunkGoesAnyway) {
  StorageScenario scenario;
  scenario.busyQueryFails = true;
  const TransferRun run = Transfer(65536 * 2, scenario);
  EXPECT_EQ(run.result, fw::kUpdateDone);
  EXPECT_EQ(run.chunks.size(), 2u);
  // One 100 ms wait per chunk: the failed query stops the waiting but not the chunk.
  EXPECT_EQ(std::count(run.sleeps.begin(), run.sleeps.end(), 100u), 2);
}

TEST(ImageTransfer, FailingChunkQueriesDoNotCount) {
  StorageScenario scenario;
  scenario.chunkQueriesFail = true;
  const TransferRun run = Transfer(kSampleImageSize, scenario);
  EXPECT_EQ(run.result, fw::kUpdateDone);
  EXPECT_EQ(run.chunks.size(), 11u);
  EXPECT_TRUE(run.finished);
}

// Every command step failing in every way at every chunk of the sample image.
TEST(ImageTransfer, AFailingStepEndsTheTransferWithoutFinish) {
  const std::uint32_t chunks = 11;
  for (StorageFaultKind kind :
       {StorageFaultKind::CommandFails, StorageFaultKind::StatusQueryFails, StorageFaultKind::NeverDone}) {
    for (StorageStep step : {StorageStep::SetAddress, StorageStep::WriteData, StorageStep::Finish}) {
      // Finish is sent once per transfer, so it has a single place to fail; the other steps are
      // tried at each of the 11 chunks.
      for (std::uint32_t failing = 0; failing < (step == StorageStep::Finish ? 1 : chunks); ++failing) {
        StorageScenario scenario;
        scenario.faults = {{step, int(failing), kind}};
        const TransferRun run = Transfer(kSampleImageSize, scenario);
        const std::string what = "kind " + std::to_string(int(kind)) + " step " + std::to_string(int(step)) +
                                 " chunk " + std::to_string(failing);
        EXPECT_EQ(run.result, fw::kUpdateStorageFailed) << what;
        if (step == StorageStep::Finish) {
          EXPECT_EQ(run.chunks.size(), chunks) << what;
          EXPECT_EQ(CountCommands(run, 6), 1u) << what;
          continue;
        }
        EXPECT_EQ(CountCommands(run, 6), 0u) << what;
        EXPECT_EQ(CountCommands(run, 4), failing + 1) << what;  // no later chunk announced
        // A chunk counts as received once its write command is accepted, even if the status
        // afterwards fails. With chunk 3 failing, that gives 4 chunks for a bad status and 3 for a
        // refused command.
        EXPECT_EQ(run.chunks.size(),
                  failing + (step == StorageStep::WriteData && kind != StorageFaultKind::CommandFails ? 1 : 0))
            << what;
        // Data is written only after the address step succeeded, so a failing address adds no
        // write command.
        EXPECT_EQ(CountCommands(run, 5), failing + (step == StorageStep::WriteData ? 1 : 0)) << what;
        EXPECT_TRUE(run.requests.back().IsQuery(6)) << what;  // query 6 still closes the failing chunk
      }
    }
  }
}

// The failing request's error is the step's; one that failed naming none (the device port's
// kFailedWithoutSystemError) says so in the step and carries no error of its own.
TEST(ImageTransfer, TheFailingRequestsErrorOrItsAbsenceIsTheSteps) {
  struct FailingFirstCommand final : fw::ScsiTransport {
    std::uint32_t error = 0;
    std::uint32_t Query(std::uint8_t, fw::QueryReply& reply) override {
      reply.fill(0);
      return 0;
    }
    std::uint32_t Command(std::uint8_t, const std::uint8_t*, std::uint32_t) override { return error; }
  };
  struct Case {
    std::uint32_t error;
    std::wstring step;
    std::uint32_t systemError;
  };
  const Case cases[] = {
      {1117, L"set address at image offset 0x00000000", 1117},  // ERROR_IO_DEVICE
      {fw::kFailedWithoutSystemError,
       L"set address at image offset 0x00000000 (the request failed without a system error)", 0},
  };
  for (const Case& c : cases) {
    fw_sim::VirtualClock clock;
    FailingFirstCommand transport;
    transport.error = c.error;
    const auto image = MakeImage(4096);
    fw::StepFailure failure;
    EXPECT_EQ(fw::TransferImage(transport, clock, image.data(), 4096, &failure), fw::kUpdateStorageFailed);
    EXPECT_EQ(failure.strStep, c.step);
    EXPECT_EQ(failure.systemError, c.systemError);
  }
}

TEST(ImageTransfer, CommandNeverDoneFailsAfterThirtySecondsOfPolling) {
  struct Case {
    StorageStep step;
    std::uint32_t interval;
  };
  for (const Case& c :
       {Case{StorageStep::SetAddress, 1}, Case{StorageStep::WriteData, 20}, Case{StorageStep::Finish, 1}}) {
    StorageScenario scenario;
    scenario.faults = {{c.step, 0, StorageFaultKind::NeverDone}};
    const TransferRun run = Transfer(100, scenario);
    EXPECT_EQ(run.result, fw::kUpdateStorageFailed);
    // For finish, the 1 ms waits of the address step are counted as well; the 20 ms of slack in
    // the upper bound leaves room for them and for one last 20 ms interval.
    const auto polls = std::count(run.sleeps.begin(), run.sleeps.end(), c.interval);
    EXPECT_GE(polls * c.interval, fw::kDeviceWaitLimitMilliseconds) << int(c.step);
    EXPECT_LE(polls * c.interval, fw::kDeviceWaitLimitMilliseconds + 20) << int(c.step);
    // The failing finish command was itself sent, so only the other two steps must show none.
    if (c.step != StorageStep::Finish) {
      EXPECT_EQ(CountCommands(run, 6), 0u);
    }
  }
}

TEST(ImageTransfer, ScannerBusyForeverGetsTheChunkAfterThirtySeconds) {
  StorageScenario scenario;
  scenario.busyForever = true;
  const TransferRun run = Transfer(100, scenario);
  EXPECT_EQ(run.result, fw::kUpdateDone);  // the scanner took the chunk and finished
  // 300 waits of 100 ms make up the thirty seconds, after which the chunk is sent although the
  // scanner still reports busy.
  EXPECT_EQ(std::count(run.sleeps.begin(), run.sleeps.end(), 100u), 300);
  EXPECT_EQ(run.chunks.size(), 1u);
}

TEST(ImageTransfer, EmptyImageSendsNothing) {
  const TransferRun run = Transfer(0);
  // Size 0 counts as a failure, and not even a busy query or a finish command goes out.
  EXPECT_EQ(run.result, fw::kUpdateStorageFailed);
  EXPECT_TRUE(run.requests.empty());
}

}  // namespace
