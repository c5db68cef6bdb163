#include "app/window_failure_journal.h"

#include "journal/journal_sources.h"
#include "journal/update_journal.h"
#include "win/window_failure.h"

namespace fw {
namespace {
void JournalWindowFailure(const StepFailure& failure) { JournalFailure(kJournalSourceWindow, failure); }
}  // namespace

void InstallWindowFailureJournal() { InstallWindowFailureReporter(&JournalWindowFailure); }

}  // namespace fw
