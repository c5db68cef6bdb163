// The device list window of the "-run" mode.
#pragma once
#include "win/dialog.h"

namespace fw {

class CSimpleDlg : public CDialog {
 public:
  CSimpleDlg();
};

}  // namespace fw
