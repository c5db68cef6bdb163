/*
 * Sets up one run of the message window from the fields its caller filled in. OnInitDialog finds
 * the controls, has LayOut size the window and place them, then fills in the texts and the icon.
 * In confirm mode OK starts disabled, and each click on the check box sets its state again, which
 * OnOK consults before it ends the dialog.
 */
#include "ui/msg_dlg.h"

#include "catalogue/catalogue.h"
#include "ui/msg_layout.h"
#include "ui/resources/resource.h"
#include "ui/window_caption.h"
#include "ui/window_placement.h"

namespace fw {

namespace {
void Place(HWND control, const LayoutRect& rect) {
  ::SetWindowPos(control, nullptr, rect.x, rect.y, rect.cx, rect.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

CMsgDlg::CMsgDlg() : CDialog(IDD_MSG_DIALOG) {}

BOOL CMsgDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_ctrlIcon = GetDlgItem(IDC_MSG_ICON);
  m_ctrlText = GetDlgItem(IDC_MSG_TEXT);

  // Needs the icon and text handles fetched above, since it moves both controls.
  LayOut();

  SetWindowText(kToolWindowCaption);
  SetDlgItemText(IDOK, GetCatalogueText(L"IDS6"));
  SetDlgItemText(IDCANCEL, GetCatalogueText(L"IDS7"));
  SetDlgItemText(IDC_CONFIRMED, GetCatalogueText(L"IDS36"));

  // A shared system icon: never destroyed by us.
  HICON icon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(m_nIconId));
  ::SendMessageW(m_ctrlIcon, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);

  ::SetWindowTextW(m_ctrlText, m_strMessage.c_str());

  // The box is unticked and OK disabled together, so the two agree at the start of each run.
  if (m_bConfirm) {
    ::EnableWindow(GetDlgItem(IDOK), FALSE);
    ::EnableWindow(GetDlgItem(IDCANCEL), FALSE);
    ::SendMessageW(GetDlgItem(IDC_CONFIRMED), BM_SETCHECK, BST_UNCHECKED, 0);
    ::ShowWindow(GetDlgItem(IDC_CONFIRMED), SW_SHOW);
  }
  return TRUE;
}

void CMsgDlg::LayOut() {
  const int dpi = WindowDpi(m_hWnd);
  const MsgDlgSettings settings{m_nButtons, m_nTextWidth, m_nTextHeight, m_bConfirm};
  int width = 0, height = 0;
  MsgDlgOuterSize(settings, dpi, &width, &height);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Centring depends on the window's size, so it follows the resize.
  CentreWindow(m_hWnd);

  // The outer rectangle in the window's own client coordinates.
  RECT outer{};
  ::GetWindowRect(m_hWnd, &outer);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&outer), 2);
  // The layout works from the rectangle read back, not from the requested width and height,
  // because the buttons are measured from the real outer edges.
  const MsgDlgLayout layout = ComputeMsgDlgLayout(settings, {outer.left, outer.top, outer.right, outer.bottom}, dpi);

  Place(m_ctrlIcon, layout.icon);
  Place(m_ctrlText, layout.text);
  // The flags leave a button where the template put it unless the layout chose a place for it.
  if (layout.bHideCancel) ::ShowWindow(GetDlgItem(IDCANCEL), SW_HIDE);
  if (layout.bMoveOk) Place(GetDlgItem(IDOK), layout.ok);
  if (layout.bMoveCancel) Place(GetDlgItem(IDCANCEL), layout.cancel);
  if (layout.bPlaceCheck) Place(GetDlgItem(IDC_CONFIRMED), layout.check);
}

bool CMsgDlg::OnCommand(WORD nID, WORD nNotifyCode, HWND hControl) {
  if (nID == IDC_CONFIRMED && nNotifyCode == BN_CLICKED) {
    // The state is read from the control at each click, so removing the tick disables OK again.
    const bool ticked = ::SendMessageW(GetDlgItem(IDC_CONFIRMED), BM_GETCHECK, 0, 0) == BST_CHECKED;
    ::EnableWindow(GetDlgItem(IDOK), ticked ? TRUE : FALSE);
    return true;
  }
  return CDialog::OnCommand(nID, nNotifyCode, hControl);
}

void CMsgDlg::OnOK() {
  if (!::IsWindowEnabled(GetDlgItem(IDOK))) return;
  EndDialog(IDOK);
}

INT_PTR CMsgDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  if (message == WM_CLOSE) {
    // The close box always ends the window as Cancel does, even with Cancel hidden or disabled;
    // the default processing still runs.
    EndDialog(IDCANCEL);
    handled = false;
    return FALSE;
  }
  return CDialog::OnMessage(message, wParam, lParam, handled);
}

}  // namespace fw
