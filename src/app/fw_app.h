// The application object: single-instance guard, common controls, application name, then
// exactly one run mode.
#pragma once
#include "win/handles.h"
#include "win/win_app.h"

namespace fw {

class CKX_FWApp : public CWinApp {
 public:
  CKX_FWApp();
  ~CKX_FWApp() override;
  // Always false: the process ends when the chosen mode's windows have closed.
  BOOL InitInstance() override;
  // Gives up the "FW_TOOL" guard before this instance starts its own successor (the relaunch
  // after self-extraction), so that the successor is not taken for a second instance.
  void ReleaseInstanceGuard() { m_hInstanceGuard.Reset(); }
  // The process exit code: 0 unless a mode reports a failure (only the package builder does).
  void SetExitCode(int code) { m_nExitCode = code; }
  int GetExitCode() const { return m_nExitCode; }

 private:
  KernelHandle m_hInstanceGuard;  // the "FW_TOOL" mutex, held for the life of the process
  int m_nExitCode = 0;
};

}  // namespace fw
