#include "update/update_result.h"

namespace fw {

const char* UpdateResultName(UpdateResult result) {
  switch (result) {
    case kUpdateNotRun:
      return "not run";
    case kUpdateDone:
      return "done";
    case kUpdateNoFirmwareVersion:
      return "no firmware version";
    case kUpdateBatteryLow:
      return "battery low";
    case kUpdateDriverNotLoaded:
      return "driver not loaded";
    case kUpdateCardNotReady:
      return "card not ready";
    case kUpdateModelFolderMissing:
      return "model folder missing";
    case kUpdateStorageFailed:
      return "storage transfer failed";
    case kUpdateCardCopyFailed:
      return "card copy failed";
  }
  return "unknown";
}

}  // namespace fw
