#include "update/journaled_update.h"

#include "discovery/device_info.h"
#include "journal/update_journal.h"
#include "update/update_through_driver.h"
#include "update/update_through_storage.h"

namespace fw {

UpdateResult RunJournaledUpdate(const std::wstring& mode, UpdatePath path, int index) {
  UpdateJournalEntry entry;
  entry.strMode = mode;
  entry.strPath = path == UpdatePath::kDriver ? L"driver" : L"storage";
  UpdateStepFailure failure;
  try {
    const DEVICEINFO device = g_arrDevices.GetAt(index);
    entry.strModel = device.strModel;
    entry.strDrive = device.strDrive;
    entry.strInstalledVersion = device.strFwVersion;
    entry.strPackageVersion = device.strNewFwVersion;
    entry.result =
        path == UpdatePath::kDriver ? UpdateThroughDriver(index, &failure) : UpdateThroughStorage(index, &failure);
  } catch (const CInvalidArgException&) {
    entry.strFailedStep = L"find the scanner's entry (the device list changed)";
    JournalUpdateAttempt(entry);
    throw;
  }
  entry.strFailedStep = failure.strStep;
  entry.systemError = failure.systemError;
  JournalUpdateAttempt(entry);
  return entry.result;
}

}  // namespace fw
