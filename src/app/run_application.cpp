#include "app/run_application.h"

#include "journal/journal_sources.h"
#include "journal/update_journal.h"
#include "win/window_failure.h"

namespace fw {

int RunApplication(CKX_FWApp& app) {
  try {
    app.InitInstance();
  } catch (...) {
    JournalFailure(kJournalSourceStartUp, StepFailure(L"a mode ended on an exception: " + CurrentExceptionText(), 0));
    return 1;
  }
  return app.GetExitCode();
}

}  // namespace fw
