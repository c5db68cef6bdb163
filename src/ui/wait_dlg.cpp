#include "ui/wait_dlg.h"

#include <memory>
#include <mutex>

#include "catalogue/catalogue.h"
#include "ui/resources/resource.h"
#include "ui/window_caption.h"
#include "ui/window_placement.h"
#include "win/accessibility_functions.h"
#include "win/finish_message.h"

namespace fw {

std::atomic<CWaitDlg*> g_pWaitDlg{nullptr};

namespace {
// Posted by RequestClose; handled on the window's own thread.
constexpr UINT kCloseWaitMessage = WM_APP + 0x57;

// Owns the wait window from its creation until DeleteWaitWindow; g_pWaitDlg only names it.
class WaitWindowOwner {
 public:
  WaitWindowOwner() = default;
  WaitWindowOwner(const WaitWindowOwner&) = delete;
  WaitWindowOwner& operator=(const WaitWindowOwner&) = delete;
  // A process that ends with the window still in its modal run (its thread gone with the
  // process) leaves the object to the end of the process: its thread may have held it mid-call.
  ~WaitWindowOwner() {
    if (m_dialog && m_dialog->IsInModalRun()) static_cast<void>(m_dialog.release());
  }

  // Takes `dialog` as the wait window; false when there is one already (`dialog` is then
  // deleted on return).
  bool Adopt(std::unique_ptr<CWaitDlg> dialog) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_dialog) return false;
    m_dialog = std::move(dialog);
    g_pWaitDlg = m_dialog.get();
    return true;
  }

  bool Delete() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_dialog) return true;
    if (m_dialog->IsInModalRun()) return false;
    g_pWaitDlg = nullptr;
    m_dialog.reset();
    return true;
  }

 private:
  std::mutex m_mutex;
  std::unique_ptr<CWaitDlg> m_dialog;  // under m_mutex
};

WaitWindowOwner g_waitWindowOwner;

}  // namespace

CWaitDlg::CWaitDlg() : CDialog(IDD_WAIT_DIALOG) {}

BOOL CWaitDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_ctrlProgress.SubclassDlgItem(IDC_PROGRESS, m_hWnd);
  CentreWindow(m_hWnd);
  SetWindowText(kToolWindowCaption);
  SetDlgItemText(IDC_STATUS_TEXT, GetCatalogueText(L"IDS5"));
  m_ctrlProgress.SetAccessibleName(GetCatalogueText(L"IDS5"));

  m_ctrlProgress.SetRange(0, 100);
  m_ctrlProgress.SetPosition(0);
  m_ctrlProgress.SetStyle(HPS_WAIT);
  m_ctrlProgress.SetBarColour(kWaitBarColour);
  ::SetTimer(m_hWnd, kWaitTimerId, kWaitTimerMilliseconds, nullptr);

  // From here on a close request reaches this window; one made earlier is carried out now.
  bool closeNow = false;
  {
    std::lock_guard<std::mutex> lock(m_closeMutex);
    m_hWndForClose = m_hWnd;
    closeNow = m_bCloseRequested;
  }
  if (closeNow) CloseOnOwnThread();
  return TRUE;
}

INT_PTR CWaitDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kWaitTimerId) OnWaitTimer();
      handled = false;  // default processing as well
      return FALSE;
    case kCloseWaitMessage:
      CloseOnOwnThread();
      handled = true;
      return TRUE;
    case WM_DESTROY: {
      std::lock_guard<std::mutex> lock(m_closeMutex);
      m_hWndForClose = nullptr;
      handled = false;
      return FALSE;
    }
    default:
      return CDialog::OnMessage(message, wParam, lParam, handled);
  }
}

void CWaitDlg::OnWaitTimer() {
  m_ctrlProgress.SetPosition(m_ctrlProgress.GetPosition() + 1);
  // A close request whose message never got through is carried out all the same.
  bool closeRequested = false;
  {
    std::lock_guard<std::mutex> lock(m_closeMutex);
    closeRequested = m_bCloseRequested;
  }
  if (closeRequested) CloseOnOwnThread();
}

void CWaitDlg::CloseOnOwnThread() {
  ::KillTimer(m_hWnd, kWaitTimerId);
  EndDialog(IDCANCEL);
}

void CWaitDlg::RequestClose() {
  HWND window = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_closeMutex);
    m_bCloseRequested = true;
    window = m_hWndForClose;
  }
  if (window) PostCloseRequest(window);
}

bool CWaitDlg::PostCloseRequest(HWND window) { return PostFinishMessage(window, kCloseWaitMessage, 0); }

unsigned long RunWaitWindow(void* pParam) {
  if (!pParam || g_pWaitDlg.load()) return 0;
  const AccessibleObjectsApartment apartment;  // the bar's accessible object lives on this thread
  auto owned = std::make_unique<CWaitDlg>();
  owned->m_bInModalRun = true;
  CWaitDlg* const dialog = owned.get();
  if (!g_waitWindowOwner.Adopt(std::move(owned))) return 0;  // another wait window came first
  dialog->DoModal();
  // The last touch of the object on this thread: from here on it may be deleted.
  dialog->m_bInModalRun = false;
  return 0;
}

void CloseWaitWindow() {
  if (CWaitDlg* dialog = g_pWaitDlg.load()) dialog->RequestClose();
}

bool DeleteWaitWindow() { return g_waitWindowOwner.Delete(); }

}  // namespace fw
