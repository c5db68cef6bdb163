// The storage-mode transfer protocol over a ScsiTransport: the busy wait before each chunk, the
// command steps with their status polling, the chunk loop and the finish command. Pure; every
// wait goes through the Clock it is given.
#pragma once
#include <cstdint>

#include "update/scsi_transport.h"
#include "base/step_failure.h"
#include "update/update_result.h"
#include "win/clock.h"

namespace fw {

constexpr std::uint32_t kChunkSize = 0x10000;
constexpr std::uint32_t kLastChunkUnit = 0x1000;  // the last chunk is rounded up to this
constexpr std::uint32_t kImageZeroTail = 4096;    // zero bytes kept after the image in memory
constexpr std::uint32_t kImageDeviceAddress = 0x4000;

constexpr std::uint32_t kBusyPollMilliseconds = 100;
constexpr std::uint32_t kAddressPollMilliseconds = 1;  // after set address and finish
constexpr std::uint32_t kDataPollMilliseconds = 20;    // after write data

// The scanner gives no limit for a busy state or a command that never reports done. The waits are
// bounded here by the same 30 seconds that every single request may take: a device still busy
// then gets the chunk anyway (as after a failed busy query), and a command still not done then
// fails the step with kStatusPollTimedOut. The poll counts cap the loops should a clock stand still.
constexpr std::uint32_t kDeviceWaitLimitMilliseconds = 30000;
constexpr std::uint32_t kMaxBusyPolls = kDeviceWaitLimitMilliseconds / kBusyPollMilliseconds;
constexpr std::uint32_t kMaxStatusPolls = kDeviceWaitLimitMilliseconds / kAddressPollMilliseconds;
constexpr std::uint32_t kStatusPollTimedOut = 1460;  // the system's ERROR_TIMEOUT

// Queries 3 until its status byte reads 0, the query fails, or the wait limit is reached.
void WaitWhileBusy(ScsiTransport& transport, Clock& clock);

// Sends a command, then polls query 4 every `pollMilliseconds` until its status byte reads 1.
// Returns 0 when done, else the failing request's error or kStatusPollTimedOut.
std::uint32_t SendCommandAndWait(ScsiTransport& transport, Clock& clock, std::uint8_t commandCode,
                                 const std::uint8_t* payload, std::uint32_t length, std::uint32_t pollMilliseconds);

// Sends the image in chunks and finishes. `buffer` holds `imageSize` image bytes followed by
// kImageZeroTail zero bytes, from which the last chunk is filled up. Returns kUpdateDone or
// kUpdateStorageFailed; an empty image is refused with nothing sent. On a failure `failure`, when
// given, names the step and the request's error.
UpdateResult TransferImage(ScsiTransport& transport, Clock& clock, const std::uint8_t* buffer, std::uint32_t imageSize,
                           StepFailure* failure = nullptr);

}  // namespace fw
