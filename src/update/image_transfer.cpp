#include "update/image_transfer.h"

namespace fw {
namespace {

std::uint8_t QueryStatus(ScsiTransport& transport, std::uint8_t queryCode, std::uint32_t& error) {
  QueryReply reply{};  // zeroed, so a request that fails without an answer reads as status 0
  error = transport.Query(queryCode, reply);
  return reply[kQueryStatusByte];
}

void PutBigEndian32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = std::uint8_t(value >> (24 - 8 * i));
}

std::uint32_t RoundUp(std::uint32_t value, std::uint32_t unit) { return (value + unit - 1) / unit * unit; }

std::wstring Hex(std::uint32_t value) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring text = L"0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

UpdateResult Failed(StepFailure* failure, std::wstring step, std::uint32_t error) {
  if (error == kFailedWithoutSystemError) {
    step += L" (the request failed without a system error)";
    error = 0;
  }
  if (failure) *failure = {std::move(step), error};
  return kUpdateStorageFailed;
}

}  // namespace

void WaitWhileBusy(ScsiTransport& transport, Clock& clock) {
  for (std::uint32_t polls = 0;; ++polls) {
    std::uint32_t error = 0;
    if (QueryStatus(transport, kQueryBusy, error) == 0) return;
    clock.Sleep(kBusyPollMilliseconds);
    if (error != 0 || polls + 1 >= kMaxBusyPolls) return;
  }
}

std::uint32_t SendCommandAndWait(ScsiTransport& transport, Clock& clock, std::uint8_t commandCode,
                                 const std::uint8_t* payload, std::uint32_t length, std::uint32_t pollMilliseconds) {
  const std::uint32_t sent = transport.Command(commandCode, payload, length);
  if (sent != 0) return sent;
  const std::uint64_t start = clock.NowMilliseconds();
  for (std::uint32_t polls = 0; polls < kMaxStatusPolls; ++polls) {
    clock.Sleep(pollMilliseconds);
    std::uint32_t error = 0;
    if (QueryStatus(transport, kQueryCommandStatus, error) == 1) return error;
    if (error != 0) return error;
    if (clock.NowMilliseconds() - start >= kDeviceWaitLimitMilliseconds) break;
  }
  return kStatusPollTimedOut;
}

UpdateResult TransferImage(ScsiTransport& transport, Clock& clock, const std::uint8_t* buffer, std::uint32_t imageSize,
                           StepFailure* failure) {
  // Nothing to install: never finish on no data.
  if (imageSize == 0) return Failed(failure, L"empty firmware image", 0);

  std::uint32_t offset = 0;
  std::uint32_t chunk = kChunkSize;
  do {
    WaitWhileBusy(transport, clock);
    if (imageSize - offset < chunk) chunk = RoundUp(imageSize - offset, kLastChunkUnit);

    QueryReply ignored{};
    transport.Query(kQueryBeforeChunk, ignored);
    std::uint8_t address[4];
    PutBigEndian32(address, kImageDeviceAddress + offset);
    const wchar_t* step = L"set address";
    std::uint32_t error =
        SendCommandAndWait(transport, clock, kCommandSetAddress, address, sizeof address, kAddressPollMilliseconds);
    if (error == 0) {
      step = L"write data";
      error = SendCommandAndWait(transport, clock, kCommandWriteData, buffer + offset, chunk, kDataPollMilliseconds);
    }
    transport.Query(kQueryAfterChunk, ignored);
    if (error != 0) return Failed(failure, std::wstring(step) + L" at image offset " + Hex(offset), error);

    offset += chunk;
  } while (offset < imageSize);

  const std::uint8_t finish[4] = {0, 0, 0, 0};
  const std::uint32_t error =
      SendCommandAndWait(transport, clock, kCommandFinish, finish, sizeof finish, kAddressPollMilliseconds);
  if (error != 0) return Failed(failure, L"finish", error);
  return kUpdateDone;
}

}  // namespace fw
