// The storage-mode update: the model's firmware image sent straight to the scanner's volume
// with the vendor SCSI commands, in 64 KiB chunks, then the finish command.
#pragma once
#include "base/step_failure.h"
#include "update/update_result.h"

namespace fw {

// For the inventory entry `index` (a model-list entry with a drive): kUpdateDone or
// kUpdateStorageFailed. Throws CInvalidArgException for an index outside the inventory.
// Waits through ActiveClock(). On a failure `failure`, when given, names the step and its error.
UpdateResult UpdateThroughStorage(int index, StepFailure* failure = nullptr);

}  // namespace fw
