#include "update/update_through_driver.h"

#include <windows.h>

#include "discovery/device_info.h"
#include "discovery/driver_interface.h"
#include "discovery/driver_library.h"
#include "update/card_files.h"
#include "update/keep_awake.h"
#include "win/device_port.h"

namespace fw {

UpdateResult UpdateThroughDriver(int index) {
  const DEVICEINFO device = g_arrDevices.GetAt(index);
  // From the prepare-update command to the last copied file the scanner must not lose its PC.
  KeepAwakeWhileWriting keepAwake;
  if (device.strFwVersion.empty()) return kUpdateNoFirmwareVersion;
  if (device.byBatteryLevel < device.byBatteryMinLevel) return kUpdateBatteryLow;

  {
    // Loaded for the driver steps only: unloaded before the card wait on every path.
    CDriverLibrary library;
    if (!library.Load(device.strDriverPath)) return kUpdateDriverNotLoaded;
    // Only a scanner that answers "not ready" ends the update here; any other failure of the
    // driver steps still leads to the card wait, which then decides.
    if (RunDriverUpdateCycle(library.Exports()) == DriverUpdateCycle::kNotReady) return kUpdateCardNotReady;
  }
  return WaitForCardAndCopy(device.strModel, device.strDrive, ActiveClock());
}

UpdateResult WaitForCardAndCopy(const std::wstring& model, const std::wstring& drive, Clock& clock) {
  for (int counter = 0;;) {
    clock.Sleep(kCardPollMilliseconds);
    if (PortGetDriveType(drive) == DRIVE_REMOVABLE) {
      clock.Sleep(kCardSettleMilliseconds);
      if (IsDriveWritable(drive)) return CopyFirmwareFiles(model, drive) ? kUpdateDone : kUpdateModelFolderMissing;
    }
    if (++counter > kCardPollLimit) return kUpdateCardNotReady;
  }
}

}  // namespace fw
