#include "app/quiet_exit_code.h"

namespace fw {

QuietExitCode QuietExitCodeOf(bool throughDriver, UpdateResult result) {
  if (!throughDriver) return result == kUpdateDone ? kQuietUpdatedOrCurrent : kQuietFailed;
  switch (result) {
    case kUpdateDone:
      return kQuietFilesOnCard;
    case kUpdateBatteryLow:
      return kQuietBatteryLow;
    case kUpdateCardNotReady:
      return kQuietCardNotReady;
    default:
      return kQuietFailed;
  }
}

}  // namespace fw
