/*
 * Answers storage pass-through requests as a scanner receiving an image would, returning 0 or a
 * Windows error code. Execute decodes the raw block, logs it, checks it and hands it to Query or
 * Command. Command leaves behind the pending fault and the number of unfinished status polls,
 * which later status queries report. Image data is taken chunk by chunk, and each write needs an
 * accepted address command before it.
 */
#include "storage_scanner.h"

#include <fstream>
#include <stdexcept>

namespace fw_sim {
namespace {

constexpr std::uint32_t kInvalidParameter = 87;  // ERROR_INVALID_PARAMETER

std::uint32_t ReadLittle32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The two layouts of SCSI_PASS_THROUGH_DIRECT followed by a filler and the 32-byte sense area,
// as the system headers of a 32-bit and a 64-bit process lay them out. Fields up to
// TimeOutValue sit at the same places in both.
struct BlockLayout {
  std::size_t blockSize, structSize, dataBuffer, addressSize, senseInfoOffsetField, cdb;
  std::uint32_t senseOffset;
};
// In the 32-bit layout the 44-byte structure and 4-byte filler put the sense area at 48, and 48 +
// 32 = 80. In the 64-bit one, 56 + 4 = 60 and 60 + 32 = 92, padded to 96 for 8-byte alignment.
constexpr BlockLayout kLayouts[] = {
    {80, 44, 20, 4, 24, 28, 48},
    {96, 56, 24, 8, 32, 36, 60},
};

const BlockLayout* LayoutOfSize(std::size_t blockSize) {
  for (const BlockLayout& layout : kLayouts)
    if (layout.blockSize == blockSize) return &layout;
  return nullptr;
}

StorageRequest Decode(const std::uint8_t* block, const BlockLayout& layout) {
  StorageRequest r;
  r.block.assign(block, block + layout.blockSize);
  r.length = std::uint16_t(block[0] | block[1] << 8);
  r.pathId = block[3];
  r.targetId = block[4];
  r.lun = block[5];
  r.cdbLength = block[6];
  r.senseInfoLength = block[7];
  r.dataIn = block[8];
  r.dataTransferLength = ReadLittle32(block + 12);
  r.timeOutValue = ReadLittle32(block + 16);
  // Joins 4 or 8 bytes, lowest first. The address is kept as a number and not followed; the data
  // itself comes through Execute's dataOut and dataIn.
  for (std::size_t i = 0; i < layout.addressSize; ++i)
    r.dataBuffer |= std::uint64_t(block[layout.dataBuffer + i]) << (8 * i);
  r.senseInfoOffset = ReadLittle32(block + layout.senseInfoOffsetField);
  for (std::size_t i = 0; i < r.cdb.size(); ++i) r.cdb[i] = block[layout.cdb + i];
  return r;
}

// The transfer length stands both in the block and in the command bytes, and the two must agree.
bool WellFormed(const StorageRequest& r, const BlockLayout& layout) {
  return r.length == layout.structSize && r.cdbLength == 16 && r.senseInfoLength == 32 &&
         r.senseInfoOffset == layout.senseOffset && r.cdb[0] == 0xC5 && r.cdb[1] == 0x07 &&
         r.CdbLength24() == r.dataTransferLength;
}

}  // namespace

StorageScanner::StorageScanner(StorageScenario scenario, fw::Clock* clock)
    : m_scenario(std::move(scenario)), m_clock(clock) {}

std::uint32_t StorageScanner::Execute(const std::uint8_t* block, std::size_t blockSize, const std::uint8_t* dataOut,
                                      std::uint8_t* dataIn) {
  const BlockLayout* layout = LayoutOfSize(blockSize);
  if (!block || !layout) return kInvalidParameter;
  StorageRequest request = Decode(block, *layout);
  if (m_clock) request.receivedAt = m_clock->NowMilliseconds();
  if (request.dataIn == 0 && dataOut && request.dataTransferLength > 0)
    request.payload.assign(dataOut, dataOut + request.dataTransferLength);
  // Logged before the checks, so refused requests can be inspected too; a null block or one of
  // unknown size is not logged.
  m_requests.push_back(request);

  if (!WellFormed(request, *layout)) return kInvalidParameter;
  if (request.cdb[10] == 0xFF) {
    if (request.dataIn != 1 || request.dataTransferLength != 16 || !dataIn) return kInvalidParameter;
    return Query(request, dataIn);
  }
  if (request.cdb[10] == 0x02 && request.cdb[11] == 0x03 && request.dataIn == 0) return Command(request);
  return kInvalidParameter;
}

// The first match in scenario order wins. Finish belongs to no chunk, so its fault's chunk number
// is ignored. The pointer leads into m_scenario.faults, which must not change while m_pendingFault
// holds it.
const StorageFault* StorageScanner::FaultFor(StorageStep step, int chunk) const {
  for (const StorageFault& fault : m_scenario.faults)
    if (fault.step == step && (step == StorageStep::Finish || fault.chunk == chunk)) return &fault;
  return nullptr;
}

std::uint32_t StorageScanner::Query(const StorageRequest& request, std::uint8_t* reply) {
  for (int i = 0; i < 16; ++i) reply[i] = 0;
  switch (request.cdb[11]) {
    case 3: {  // busy: the coming chunk is m_chunkIndex + 1
      const int chunk = m_chunkIndex + 1;
      if (m_scenario.busyQueryFails) {
        reply[8] = 1;
        return m_scenario.errorCode;
      }
      // Chunks past the end of the list are not busy. With {0, 2}, the first two queries before
      // chunk 1 answer busy and the third answers free.
      const int due =
          chunk < int(m_scenario.busyRepliesBeforeChunk.size()) ? m_scenario.busyRepliesBeforeChunk[chunk] : 0;
      if (m_scenario.busyForever || m_busyRepliesGiven < due) {
        ++m_busyRepliesGiven;
        reply[8] = 1;
      }
      return 0;
    }
    case 4:
      if (m_pendingFault && m_pendingFault->kind == StorageFaultKind::StatusQueryFails) return m_scenario.errorCode;
      if (m_pendingFault && m_pendingFault->kind == StorageFaultKind::NeverDone) {
        reply[8] = 2;
        return 0;
      }
      // With statusPollsBeforeDone at 2, two queries put 2 in byte 8 and the third puts 1 there.
      if (m_statusPollsLeft > 0) {
        --m_statusPollsLeft;
        reply[8] = 2;
        return 0;
      }
      reply[8] = 1;
      return 0;
    case 5:
    case 6:
      return m_scenario.chunkQueriesFail ? m_scenario.errorCode : 0;
    default:
      return 0;
  }
}

std::uint32_t StorageScanner::Command(const StorageRequest& request) {
  const std::uint8_t code = request.cdb[12];
  StorageStep step;
  if (code == 4) {
    if (request.payload.size() != 4) return kInvalidParameter;
    step = StorageStep::SetAddress;
    // Advances before the fault lookup, so a fault for this step is matched against the new
    // chunk's number, and a repeated address command counts as another chunk.
    ++m_chunkIndex;
    m_busyRepliesGiven = 0;
  } else if (code == 5) {
    step = StorageStep::WriteData;
  } else if (code == 6) {
    step = StorageStep::Finish;
  } else {
    return kInvalidParameter;
  }

  // Cleared first, so a command that fails or throws leaves no older fault for the status queries.
  m_pendingFault = nullptr;
  m_statusPollsLeft = m_scenario.statusPollsBeforeDone;
  const StorageFault* fault = FaultFor(step, m_chunkIndex);
  if (fault && fault->kind == StorageFaultKind::CommandFails) return m_scenario.errorCode;
  if (fault && fault->kind == StorageFaultKind::Throws) throw std::runtime_error("the simulated scanner threw");
  // Faults of the remaining kinds do not stop the command; they show up in the status queries that
  // follow.
  m_pendingFault = fault;

  switch (step) {
    case StorageStep::SetAddress:
      // The address arrives highest byte first, unlike the block's own fields: 00 12 34 56 means
      // 0x00123456.
      m_address = std::uint32_t(request.payload[0]) << 24 | std::uint32_t(request.payload[1]) << 16 |
                  std::uint32_t(request.payload[2]) << 8 | request.payload[3];
      // An address below kImageAddress is answered with success, but the next data write is
      // refused; this also keeps the subtraction there from wrapping.
      m_addressSet = m_address >= kImageAddress;
      break;
    case StorageStep::WriteData: {
      if (!m_addressSet) return kInvalidParameter;
      const std::size_t at = m_address - kImageAddress;
      // Grows to the furthest byte written and fills gaps with zeros: 0x80 bytes at offset 0x100
      // make the size at least 0x180.
      if (m_memory.size() < at + request.payload.size()) m_memory.resize(at + request.payload.size(), 0);
      for (std::size_t i = 0; i < request.payload.size(); ++i) m_memory[at + i] = request.payload[i];
      m_chunks.push_back({m_address, std::uint32_t(request.payload.size())});
      m_addressSet = false;  // each chunk is announced by its own address
      break;
    }
    case StorageStep::Finish:
      m_finished = true;
      break;
  }
  return 0;
}

std::vector<std::uint8_t> StorageScanner::ReceivedImage() const { return m_memory; }

bool StorageScanner::WriteReceivedImage(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(m_memory.data()), std::streamsize(m_memory.size()));
  // False when the file could not be opened, since the write then does nothing.
  return bool(out);
}

}  // namespace fw_sim
