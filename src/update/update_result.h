// The small result codes of the two update procedures; 1 is success everywhere.
#pragma once
#include <cstdint>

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
  kUpdateCardCopyFailed = 8,      // a model file did not reach the card whole, or there was none to copy
};

// A short name of the result for the update journal.
const char* UpdateResultName(UpdateResult result);

}  // namespace fw
