// The update through the scanner driver: the driver is told to prepare the update, then the
// model's files are copied onto the storage card once it shows as a writable removable drive.
#pragma once
#include <cstdint>
#include <string>

#include "base/step_failure.h"
#include "update/update_result.h"
#include "win/clock.h"

namespace fw {

constexpr std::uint32_t kCardPollMilliseconds = 1000;
constexpr std::uint32_t kCardSettleMilliseconds = 1000;  // after the drive reports removable
constexpr int kCardPollLimit = 30;                       // polls 0..30: at most 31

// For the inventory entry `index` (a driver entry): a result code 1 to 6 or 8. Throws
// CInvalidArgException for an index outside the inventory. Waits through ActiveClock(). On a
// failure `failure`, when given, names the step and its error.
UpdateResult UpdateThroughDriver(int index, StepFailure* failure = nullptr);

// Polls `drive` until it is a removable drive that takes the probe file, then copies the
// model's files: CopyFirmwareFiles's result, or kUpdateCardNotReady after the last poll, with
// the last poll's reason in `failure` (ERROR_NOT_READY for no removable drive, else the error of
// the probe file).
UpdateResult WaitForCardAndCopy(const std::wstring& model, const std::wstring& drive, Clock& clock,
                                StepFailure* failure = nullptr);

}  // namespace fw
