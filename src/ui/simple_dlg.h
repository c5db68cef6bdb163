// The device list window of the "-run" mode: the scanners whose installed firmware version is
// known, as "<model> (<installed> --> <package>)" with a battery icon; Refresh, Update FW (asks,
// updates on the window's own thread, reports, then the window ends) and Quit.
#pragma once
#include "ui/list_box_ch.h"
#include "win/dialog.h"

namespace fw {

class CSimpleDlg : public CDialog {
 public:
  CSimpleDlg();

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WORD nID, WORD nNotifyCode, HWND hControl) override;
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

  void Refresh();
  void OnUpdateFw();

  CListBoxCH m_listDevices;
};

}  // namespace fw
