#include "selfextract/self_extracting_start.h"

#include "journal/journal_sources.h"
#include "journal/update_journal.h"

namespace fw {

bool OpenSelfExtractingStart(const std::wstring& path, const void* runningImage, SelfExtractingStart& start) {
  // A file that cannot be opened, or whose layout cannot be read, is refused too: whether it
  // carries a package cannot be known, and it may be held by another program for writing.
  start.refusal = OpenOwnProgramFile(path, start.own);
  if (start.refusal.Failed()) return true;
  start.refusal = CheckIsRunningImage(start.own, runningImage);
  return start.refusal.Failed() || start.own.layout.HasPackage();
}

bool ExtractStartedUpdater(const SelfExtractingStart& start, const Relauncher& relaunch, const ExtractionPlace& place) {
  if (start.refusal.Failed()) {
    JournalFailure(kJournalSourceSelfExtract, start.refusal);
    return false;
  }
  return ExtractAndRelaunch(start.own, relaunch, place).Relaunched();
}

}  // namespace fw
