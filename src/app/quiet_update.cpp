#include "app/quiet_update.h"

#include <vector>

#include "app/quiet_exit_code.h"
#include "discovery/device_info.h"
#include "discovery/model_list.h"
#include "discovery/quiet_action.h"
#include "discovery/ready_devices.h"
#include "discovery/refresh.h"
#include "journal/journal_sources.h"
#include "journal/update_journal.h"
#include "update/journaled_update.h"

namespace fw {

int RunQuietUpdate() {
  ClearDevices();
  RefreshDevices(PackageModelListPath());
  const std::vector<DEVICEINFO> devices = g_arrDevices.GetAll();
  const int index = GuidedRunPick(devices);
  switch (DecideQuietAction(devices, index)) {
    case QuietAction::kNone:
      JournalFailure(kJournalSourceQuietRun, L"no scanner that this package supports is connected", 0);
      return kQuietNoScanner;
    case QuietAction::kCurrent:
      ClearDevices();
      return kQuietUpdatedOrCurrent;
    case QuietAction::kUpdate:
      break;
  }
  const bool throughDriver = devices[static_cast<std::size_t>(index)].bStorageMode != 1;
  const UpdateResult result =
      RunJournaledUpdate(kQuietMode, throughDriver ? UpdatePath::kDriver : UpdatePath::kStorage, index);
  ClearDevices();
  return QuietExitCodeOf(throughDriver, result);
}

}  // namespace fw
