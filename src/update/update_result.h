// The small result codes of the two update procedures; 1 is success everywhere.
#pragma once
#include <cstdint>

namespace fw {

using UpdateResult = std::uint8_t;

constexpr UpdateResult kUpdateDone = 1;                // files copied, or image sent and finished
constexpr UpdateResult kUpdateNoFirmwareVersion = 2;   // the record has no installed version
constexpr UpdateResult kUpdateBatteryLow = 3;          // battery level under the minimum
constexpr UpdateResult kUpdateDriverNotLoaded = 4;     // the driver library could not be loaded
constexpr UpdateResult kUpdateCardNotReady = 5;        // scanner not ready, or the card never became writable
constexpr UpdateResult kUpdateModelFolderMissing = 6;  // no package folder for the model
constexpr UpdateResult kUpdateStorageFailed = 7;       // the storage-mode transfer failed

}  // namespace fw
