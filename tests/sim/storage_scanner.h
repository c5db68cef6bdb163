// The scanner's storage side as the vendor SCSI protocol shows it: it decodes each pass-through
// block (the 80-byte 32-bit or the 96-byte 64-bit layout) by its own reading of the layout, records every request
// (command block, block fields, payload), keeps the chunks it is sent at their device addresses, answers the busy and
// status queries as the scenario says, and fails any step of any chunk on demand. Pure C++, so the same scanner serves
// the native tests and the simulated device port.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "win/clock.h"

namespace fw_sim {

// One request as the scanner received it.
struct StorageRequest {
  std::vector<std::uint8_t> block;
  std::uint16_t length = 0;
  std::uint8_t pathId = 0, targetId = 0, lun = 0, cdbLength = 0, senseInfoLength = 0, dataIn = 0;
  std::uint32_t dataTransferLength = 0, timeOutValue = 0, senseInfoOffset = 0;
  std::uint64_t dataBuffer = 0;
  std::array<std::uint8_t, 16> cdb{};
  std::vector<std::uint8_t> payload;  // the data-out bytes of a command
  std::uint64_t receivedAt = 0;       // the clock's time, when the scanner has a clock

  bool IsQuery(std::uint8_t code) const { return cdb[10] == 0xFF && cdb[11] == code && cdb[12] == 0; }
  bool IsCommand(std::uint8_t code) const { return cdb[10] == 0x02 && cdb[11] == 0x03 && cdb[12] == code; }
  std::uint32_t CdbLength24() const { return std::uint32_t(cdb[7]) << 16 | std::uint32_t(cdb[8]) << 8 | cdb[9]; }
};

enum class StorageStep { SetAddress, WriteData, Finish };
enum class StorageFaultKind {
  CommandFails,      // the command request itself fails
  StatusQueryFails,  // the first status query after the command fails
  NeverDone,         // the status byte never reads 1 after the command
  Throws,            // the command request throws (std::runtime_error), as a fault deep in a port might
};

struct StorageFault {
  StorageStep step;
  int chunk;  // 0-based chunk index; ignored for Finish
  StorageFaultKind kind;
};

struct StorageScenario {
  std::vector<int> busyRepliesBeforeChunk;  // busy answers to query 3 before chunk i (missing: 0)
  bool busyForever = false;                 // query 3 never reads ready
  bool busyQueryFails = false;              // query 3 fails, reporting busy
  int statusPollsBeforeDone = 0;            // "not done" answers to query 4 after each command
  bool chunkQueriesFail = false;            // queries 5 and 6 fail
  std::vector<StorageFault> faults;
  std::uint32_t errorCode = 1117;  // the system's ERROR_IO_DEVICE
};

// A chunk as stored by a write-data command.
struct ReceivedChunk {
  std::uint32_t address;
  std::uint32_t length;
};

class StorageScanner {
 public:
  static constexpr std::uint32_t kImageAddress = 0x4000;

  explicit StorageScanner(StorageScenario scenario = {}, fw::Clock* clock = nullptr);

  // One pass-through request: the block (80 or 96 bytes), the data-out bytes of a command (its transfer
  // length of them) and the 16-byte reply buffer of a query. Returns 0 or the error the request
  // fails with.
  std::uint32_t Execute(const std::uint8_t* block, std::size_t blockSize, const std::uint8_t* dataOut,
                        std::uint8_t* dataIn);

  const std::vector<StorageRequest>& Requests() const { return m_requests; }
  const std::vector<ReceivedChunk>& Chunks() const { return m_chunks; }
  bool Finished() const { return m_finished; }
  // The device memory from the image address up to the end of the highest chunk written.
  std::vector<std::uint8_t> ReceivedImage() const;
  // Writes ReceivedImage() to a host file; false on failure.
  bool WriteReceivedImage(const std::string& path) const;

 private:
  std::uint32_t Query(const StorageRequest& request, std::uint8_t* reply);
  std::uint32_t Command(const StorageRequest& request);
  const StorageFault* FaultFor(StorageStep step, int chunk) const;

  StorageScenario m_scenario;
  fw::Clock* m_clock;
  std::vector<StorageRequest> m_requests;
  std::vector<ReceivedChunk> m_chunks;
  std::vector<std::uint8_t> m_memory;  // device memory from kImageAddress on
  std::uint32_t m_address = 0;
  bool m_addressSet = false;
  bool m_finished = false;
  int m_chunkIndex = -1;                         // the chunk of the last set-address command
  int m_busyRepliesGiven = 0;                    // before the coming chunk
  int m_statusPollsLeft = 0;                     // "not done" answers still due for the last command
  const StorageFault* m_pendingFault = nullptr;  // status fault of the last command
};

}  // namespace fw_sim
