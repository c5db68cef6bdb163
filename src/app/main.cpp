// Entry point of FW.exe.
#include <windows.h>

#include "app/fw_app.h"
#include "app/run_application.h"
#include "discovery/dll_search.h"
#include "journal/journal_sources.h"
#include "journal/update_journal.h"

namespace {
fw::CKX_FWApp theApp;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // From here on every library comes from the system folder (and a driver's own folder while
  // it is loaded), never from the tool's folder, which after self-extraction is the temporary
  // folder, where anyone could have left a DLL. What the loader resolved before this point is
  // confined by the image itself: static imports of system libraries only, the rest bound at
  // first call in the 64-bit build (cmake/windows_build.cmake), and the load configuration
  // (load_config.c) in both.
  DWORD refusal = 0;
  if (fw::ConfineDllSearch(fw::DllSearchFunctions::OfThisSystem(), &refusal) == fw::DllSearchSetting::kFailed)
    fw::JournalFailure(fw::kJournalSourceStartUp, L"the library search could not be confined to the system folder",
                       refusal);
  return fw::RunApplication(theApp);  // catches whatever escapes a mode
}
