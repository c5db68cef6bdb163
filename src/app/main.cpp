// Entry point of FW.exe.
#include <windows.h>

#include "app/fw_app.h"

namespace {
fw::CKX_FWApp theApp;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Libraries come from the system folder only: after self-extraction the tool runs from the
  // temporary folder, where anyone could have left a DLL.
  ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  theApp.InitInstance();
  return theApp.GetExitCode();
}
