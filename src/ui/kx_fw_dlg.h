// The main window: the service view shown when the tool starts without arguments and without
// a package.
#pragma once
#include "win/dialog.h"

namespace fw {

class CKX_FWDlg : public CDialog {
 public:
  CKX_FWDlg();
};

}  // namespace fw
