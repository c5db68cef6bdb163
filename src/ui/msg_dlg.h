// The tool's own message box: a text area of the caller's size, a standard system icon, OK alone
// or OK and Cancel, and optionally a "Confirmed" check box that holds OK back until ticked. One
// object serves many runs: the caller sets the public fields before each DoModal, and nothing in
// the window resets them.
#pragma once
#include <string>

#include "win/dialog.h"

namespace fw {

class CMsgDlg : public CDialog {
 public:
  CMsgDlg();

  HWND m_ctrlIcon = nullptr;  // control 1004, bound at each run
  int m_nIconId = 0;          // a system icon (IDI_ value); one that names none shows no icon
  std::wstring m_strMessage;
  HWND m_ctrlText = nullptr;  // control 1005
  int m_nButtons = 0;         // 0: OK alone; 1: OK and Cancel; other: as the template places them
  int m_nTextWidth = 0;       // text area in pixels at 96 DPI (scaled to the window's DPI)
  int m_nTextHeight = 0;
  bool m_bConfirm = false;  // OK only after "Confirmed" is ticked

  // DoModal: 1 for OK; 2 for Cancel, the close box or WM_CLOSE.

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WORD nID, WORD nNotifyCode, HWND hControl) override;
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  // A disabled OK (confirm mode, box not ticked) ends nothing, however the command arrives.
  void OnOK() override;

 private:
  void LayOut();
};

}  // namespace fw
