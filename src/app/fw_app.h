// The application object: single-instance guard, common controls, application name, then
// exactly one run mode.
#pragma once
#include "app/instance_guard.h"
#include "win/win_app.h"

namespace fw {

class CKX_FWApp : public CWinApp {
 public:
  CKX_FWApp();
  ~CKX_FWApp() override;
  // Always false: the process ends when the chosen mode's windows have closed. A second
  // instance ends at once without a window; in an unattended mode (run_mode.h) with exit code
  // 1618 and a journal line, so that a deployment tool tries again later. The usage, the version
  // and a command line not understood need no guard. Without a
  // single-instance guard it ends at once, as a second instance does, with exit code 1 and a
  // journal line: two instances could update one scanner at the same time.
  BOOL InitInstance() override;
  // Gives up the "FW_TOOL" guard before this instance starts its own successor (the relaunch
  // after self-extraction), so that the successor is not taken for a second instance.
  void ReleaseInstanceGuard() { m_hInstanceGuard.Reset(); }
  // The process exit code: 0 unless the start or a mode reports a failure (no single-instance
  // guard, a failed package build, a self-extraction that did not relaunch its copy).
  void SetExitCode(int code) { m_nExitCode = code; }
  int GetExitCode() const { return m_nExitCode; }

 private:
  InstanceGuardHold m_hInstanceGuard;  // the "FW_TOOL" mutex, held for the life of the process
  int m_nExitCode = 0;
};

}  // namespace fw
