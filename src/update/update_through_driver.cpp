#include "update/update_through_driver.h"

#include <windows.h>

#include "discovery/device_info.h"
#include "discovery/driver_interface.h"
#include "discovery/driver_library.h"
#include "update/card_files.h"
#include "update/keep_awake.h"
#include "win/device_port.h"

namespace fw {

UpdateResult UpdateThroughDriver(int index, StepFailure* failure) {
  const DEVICEINFO device = g_arrDevices.GetAt(index);
  const auto failed = [failure](UpdateResult result, const wchar_t* step, std::uint32_t error) {
    if (failure) *failure = {step, error};
    return result;
  };
  // From the prepare-update command to the last copied file the scanner must not lose its PC.
  KeepAwakeWhileWriting keepAwake;
  if (device.strFwVersion.empty()) return failed(kUpdateNoFirmwareVersion, L"check the installed version", 0);
  if (device.byBatteryLevel < device.byBatteryMinLevel) return failed(kUpdateBatteryLow, L"check the battery", 0);

  {
    // Loaded for the driver steps only: unloaded before the card wait on every path.
    CDriverLibrary library;
    if (const StepFailure notLoaded = library.Load(device.strDriverPath); notLoaded.Failed())
      return failed(kUpdateDriverNotLoaded, notLoaded.strStep.c_str(), notLoaded.systemError);
    // Only a scanner that answers "not ready" ends the update here; any other failure of the
    // driver steps still leads to the card wait, which then decides.
    if (RunDriverUpdateCycle(library.Exports()) == DriverUpdateCycle::kNotReady)
      return failed(kUpdateCardNotReady, L"scanner not ready for the update", 0);
  }
  return WaitForCardAndCopy(device.strModel, device.strDrive, ActiveClock(), failure);
}

UpdateResult WaitForCardAndCopy(const std::wstring& model, const std::wstring& drive, Clock& clock,
                                StepFailure* failure) {
  for (int counter = 0;;) {
    clock.Sleep(kCardPollMilliseconds);
    // Why this poll found no card: not there as a removable drive, or the probe file's error.
    std::uint32_t lastError = ERROR_NOT_READY;
    if (PortGetDriveType(drive) == DRIVE_REMOVABLE) {
      clock.Sleep(kCardSettleMilliseconds);
      if (IsDriveWritable(drive, &lastError)) return CopyFirmwareFiles(model, drive, failure);
    }
    if (++counter > kCardPollLimit) {
      if (failure) *failure = {L"wait for the writable card", lastError};
      return kUpdateCardNotReady;
    }
  }
}

}  // namespace fw
