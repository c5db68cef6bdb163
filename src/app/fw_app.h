// The application object: single-instance guard, common controls, application name, then
// exactly one run mode.
#pragma once
#include "win/handles.h"
#include "win/win_app.h"

namespace fw {

// What creating the single-instance guard found.
enum class InstanceGuard {
  kAcquired,       // this is the only instance; `guard` holds the mutex
  kOtherInstance,  // the mutex exists already: another instance runs
  kUnavailable,    // no mutex could be made (the name is taken by another kind of object, or the
                   // system refused): whether another instance runs cannot be told
};

// Creates the named mutex `name` without owning it and keeps it in `guard`. A mutex this process
// may not open (another instance started by another account or elevated) counts as another
// instance. The last error is left as CreateMutexW set it.
InstanceGuard AcquireInstanceGuard(const wchar_t* name, KernelHandle& guard);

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
  KernelHandle m_hInstanceGuard;  // the "FW_TOOL" mutex, held for the life of the process
  int m_nExitCode = 0;
};

}  // namespace fw
