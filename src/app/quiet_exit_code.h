// The exit codes of the unattended modes, which deployment tools are configured with (the
// README's table for administrators). Pure code.
#pragma once
#include "update/update_result.h"

namespace fw {

enum QuietExitCode : int {
  kQuietUpdatedOrCurrent = 0,  // updated (storage path), or the scanner has the package's version
  kQuietFailed = 1,            // the update failed; the journal names the step and the error
  kQuietNoScanner = 2,         // no scanner this package supports is connected
  kQuietFilesOnCard = 3,       // driver path: the files are on the card, the user's Wi-Fi switch is pending
  kQuietBatteryLow = 4,        // refused: battery below its minimum
  kQuietCardNotReady = 5,      // refused: the card was not ready or did not become writable
  // Another instance runs: try again later. Windows names it ERROR_INSTALL_ALREADY_RUNNING, and
  // deployment tools retry on it without being told.
  kQuietOtherInstance = 1618,
};

// What an update attempt's result means to a deployment tool. `throughDriver`: the update went
// through the scanner's driver (whose success still waits for the user), else through storage.
QuietExitCode QuietExitCodeOf(bool throughDriver, UpdateResult result);

}  // namespace fw
