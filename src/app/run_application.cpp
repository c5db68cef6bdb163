#include "app/run_application.h"

#include "journal/journal_sources.h"
#include "journal/update_journal.h"
#include "win/accessibility_functions.h"
#include "win/window_failure.h"

namespace fw {

int RunApplication(CKX_FWApp& app) {
  const AccessibleObjectsApartment apartment;  // the windows of every mode run on this thread
  try {
    app.InitInstance();
  } catch (...) {
    JournalFailure(kJournalSourceStartUp, StepFailure(L"a mode ended on an exception: " + CurrentExceptionText(), 0));
    return 1;
  }
  return app.GetExitCode();
}

}  // namespace fw
