#include "app/quiet_exit_code.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(QuietExitCode, EveryUpdateResultOfEitherPath) {
  struct Case {
    bool throughDriver;
    UpdateResult result;
    int code;
  };
  const Case cases[] = {
      {false, kUpdateDone, 0},  // the image is on the scanner
      {false, kUpdateStorageFailed, 1},
      {false, kUpdateNotRun, 1},
      {true, kUpdateDone, 3},  // the files wait on the card for the Wi-Fi switch
      {true, kUpdateBatteryLow, 4},
      {true, kUpdateCardNotReady, 5},
      {true, kUpdateNoFirmwareVersion, 1},
      {true, kUpdateDriverNotLoaded, 1},
      {true, kUpdateModelFolderMissing, 1},
      {true, kUpdateCardCopyFailed, 1},
      {true, kUpdateNotRun, 1},
      // Results only the other path gives are failures too, never a success.
      {false, kUpdateBatteryLow, 1},
      {false, kUpdateCardNotReady, 1},
      {true, kUpdateStorageFailed, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QuietExitCodeOf(c.throughDriver, c.result), c.code)
        << (c.throughDriver ? "driver " : "storage ") << int(c.result);
}

}  // namespace
}  // namespace fw
