#include "package/self_extracting_start.h"

#include "journal/journal_sources.h"
#include "journal/update_journal.h"

namespace fw {

bool OpenSelfExtractingStart(const std::wstring& path, const std::optional<CertificateTable>& runningEntry,
                             SelfExtractingStart& start) {
  start.refusal = {};
  if (StepFailure failure = OpenOwnProgramFile(path, start.own); failure.Failed()) {
    JournalFailure(kJournalSourceStartUp, failure);
    return false;
  }
  start.refusal = CheckRunningCertificate(start.own, runningEntry);
  return start.refusal.Failed() || start.own.layout.HasPackage();
}

bool ExtractStartedUpdater(const SelfExtractingStart& start, const Relauncher& relaunch) {
  if (start.refusal.Failed()) {
    JournalFailure(kJournalSourceSelfExtract, start.refusal);
    return false;
  }
  return ExtractAndRelaunch(start.own, relaunch).Relaunched();
}

}  // namespace fw
