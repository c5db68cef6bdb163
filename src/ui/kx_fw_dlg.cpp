#include "ui/kx_fw_dlg.h"

#include "ui/resources/resource.h"

namespace fw {

// Only the window's template so far; its inventory, device tracking and update come with the
// discovery and update subsystems.
CKX_FWDlg::CKX_FWDlg() : CDialog(IDD_KX_FW_DIALOG) {}

}  // namespace fw
