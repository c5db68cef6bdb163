// The small result codes of the two update procedures; 1 is success everywhere.
#pragma once
#include <cstdint>
#include <string>

namespace fw {

enum UpdateResult : std::uint8_t {
  kUpdateNotRun = 0,              // no update ran: the inventory entry was gone
  kUpdateDone = 1,                // files copied, or image sent and finished
  kUpdateNoFirmwareVersion = 2,   // the record has no installed version
  kUpdateBatteryLow = 3,          // battery level under the minimum
  kUpdateDriverNotLoaded = 4,     // the driver library could not be loaded
  kUpdateCardNotReady = 5,        // scanner not ready, or the card never became writable
  kUpdateModelFolderMissing = 6,  // no package folder for the model
  kUpdateStorageFailed = 7,       // the storage-mode transfer failed
};

// A short name of the result for the update journal.
const char* UpdateResultName(UpdateResult result);

// Where an update attempt stopped, for the update journal: the step in words and the system
// error (or the device's request error) that stopped it, 0 when there was none.
struct UpdateStepFailure {
  std::wstring strStep;
  std::uint32_t systemError = 0;
};

}  // namespace fw
