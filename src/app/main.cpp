// Entry point of FW.exe.
#include <windows.h>

#include "app/fw_app.h"
#include "discovery/dll_search.h"
#include "journal/journal_sources.h"
#include "journal/update_journal.h"

namespace {
fw::CKX_FWApp theApp;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Before anything is loaded: libraries come from the system folder (and a driver's own
  // folder while it is loaded), never from the tool's folder, which after self-extraction is
  // the temporary folder, where anyone could have left a DLL.
  if (fw::ConfineDllSearch() == fw::DllSearchSetting::kFailed)
    fw::JournalFailure(fw::kJournalSourceStartUp, L"the library search could not be confined to the system folder",
                       ::GetLastError());
  theApp.InitInstance();
  return theApp.GetExitCode();
}
