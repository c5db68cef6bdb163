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

 private:
  KernelHandle m_hInstanceGuard;  // the "FW_TOOL" mutex, held for the life of the process
};

}  // namespace fw
