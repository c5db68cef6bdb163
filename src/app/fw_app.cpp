#include "app/fw_app.h"

#include <commctrl.h>

#include "app/command_dispatch.h"
#include "app/quiet_exit_code.h"
#include "app/run_mode.h"
#include "app/window_failure_journal.h"
#include "journal/journal_sources.h"
#include "journal/update_journal.h"
#include "ui/kx_fw_dlg.h"
#include "win/process_elevation.h"

namespace fw {

namespace {
constexpr wchar_t kInstanceGuardName[] = L"FW_TOOL";
constexpr wchar_t kApplicationName[] = L"Quorvel Firmware Tool";
}  // namespace

CKX_FWApp::CKX_FWApp() = default;
CKX_FWApp::~CKX_FWApp() = default;

BOOL CKX_FWApp::InitInstance() {
  InstallWindowFailureJournal();
  const RunMode mode = ChooseRunMode(SplitCommandLine(::GetCommandLineW()));
  // The usage, the version and a command line not understood touch no scanner and no package:
  // they are told whether or not another instance runs.
  if (RunsWithoutInstanceGuard(mode)) {
    RunCommandLineMode(*this);
    return FALSE;
  }
  const bool elevated = RunsElevated();
  const PrivateNamespaceCalls calls = SystemPrivateNamespaceCalls();
  const InstanceGuardResult guard = AcquireInstanceGuard(kInstanceGuardName, elevated, calls, m_hInstanceGuard);
  // A system that has private namespaces but refused one is worth a line: any program may now take
  // the guard first. (Without the calls at all there is nothing else to be had.)
  if (guard.refused.Failed())
    JournalFailure(kJournalSourceStartUp,
                   L"the single-instance guard stays among the session's names: " + guard.refused.strStep,
                   guard.refused.systemError);
  switch (guard.found) {
    case InstanceGuard::kAcquired:
      break;
    case InstanceGuard::kOtherInstance:
      // A second instance ends silently, but a deployment tool learns that it should try again.
      // Finding the guard is no failure of a system call: the line carries no system error.
      if (IsUnattendedMode(mode)) {
        JournalFailure(kJournalSourceStartUp, L"another instance is running", 0);
        SetExitCode(kQuietOtherInstance);
      }
      return FALSE;
    case InstanceGuard::kUnavailable:
      // Running on could put a second update beside one that is running: end as a second
      // instance would, but say why.
      JournalFailure(kJournalSourceStartUp, L"the single-instance guard could not be created",
                     guard.failure.systemError);
      SetExitCode(1);
      return FALSE;
  }

  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);

  // The caption of every standard message box from here on.
  SetAppName(kApplicationName);

  if (RunCommandLineMode(*this)) return FALSE;

  CKX_FWDlg mainWindow;
  if (mainWindow.DoModal() == -1) SetExitCode(1);  // the window never came up or failed: reported
  return FALSE;
}

}  // namespace fw
