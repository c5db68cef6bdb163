#include "ui/simple_dlg.h"

#include "ui/resources/resource.h"

namespace fw {

// Only the window's template so far; its list, refresh and update come with the discovery and
// update subsystems.
CSimpleDlg::CSimpleDlg() : CDialog(IDD_SIMPLE_DIALOG) {}

}  // namespace fw
