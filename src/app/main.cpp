// Entry point of FW.exe.
#include <windows.h>

#include "app/fw_app.h"
#include "discovery/dll_search.h"

namespace {
fw::CKX_FWApp theApp;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Before anything is loaded: libraries come from the system folder (and a driver's own
  // folder while it is loaded), never from the tool's folder, which after self-extraction is
  // the temporary folder, where anyone could have left a DLL.
  fw::ConfineDllSearch();
  theApp.InitInstance();
  return theApp.GetExitCode();
}
