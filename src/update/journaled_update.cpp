#include "update/journaled_update.h"

#include "discovery/device_info.h"
#include "journal/update_journal.h"
#include "update/update_through_driver.h"
#include "update/update_through_storage.h"
#include "win/window_failure.h"

namespace fw {
namespace {

void JournalResult(UpdateJournalEntry& entry, UpdateResult result) {
  entry.resultCode = result;
  entry.strResultName = UpdateResultName(result);
  entry.bSucceeded = result == kUpdateDone;
  JournalUpdateAttempt(entry);
}

}  // namespace

UpdateResult RunJournaledUpdate(const std::wstring& mode, UpdatePath path, int index) {
  UpdateJournalEntry entry;
  entry.strMode = mode;
  entry.strPath = path == UpdatePath::kDriver ? L"driver" : L"storage";
  UpdateResult result = kUpdateNotRun;
  try {
    const DEVICEINFO device = g_arrDevices.GetAt(index);
    entry.strModel = device.strModel;
    entry.strDrive = device.strDrive;
    entry.strInstalledVersion = device.strFwVersion;
    entry.strPackageVersion = device.strNewFwVersion;
    result = path == UpdatePath::kDriver ? UpdateThroughDriver(index, &entry.failure)
                                         : UpdateThroughStorage(index, &entry.failure);
  } catch (const CInvalidArgException&) {
    entry.failure = {L"find the scanner's entry (the device list changed)", 0};
    JournalResult(entry, kUpdateNotRun);
    throw;
  } catch (...) {
    // Whatever else ends the attempt leaves its line too; the caller decides how it ends.
    entry.failure = {L"the update ended on an exception: " + CurrentExceptionText(), 0};
    JournalResult(entry, kUpdateNotRun);
    throw;
  }
  JournalResult(entry, result);
  return result;
}

}  // namespace fw
