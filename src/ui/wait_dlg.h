// The wait window of the guided update: a line of text over an animated bar, run modally on a
// thread of its own while the main thread updates the scanner. Only CloseWaitWindow ends it: it
// has no close box, its buttons are hidden, and Enter and Escape do nothing.
//
// The close request crosses threads: CloseWaitWindow marks the object and posts a message to its
// window, whose own thread then stops the timer and ends the modal run (a dialog is never ended
// from another thread). A request made before the window exists is kept and carried out as soon
// as the window is created, so the window never stays open after the update has ended. The post
// is checked and retried, and a request whose message is lost all the same is found by the
// window's animation timer.
#pragma once
#include <atomic>
#include <mutex>

#include "ui/hcp_progress_ctrl.h"
#include "win/dialog.h"

namespace fw {

constexpr COLORREF kWaitBarColour = RGB(11, 40, 139);
constexpr UINT kWaitTimerId = 0;
constexpr UINT kWaitTimerMilliseconds = 10;

class CWaitDlg : public CDialog {
 public:
  CWaitDlg();

  CHcpProgressCtrl m_ctrlProgress;  // control 1006

  // Any thread: ends the window on its own thread, now or as soon as it exists.
  void RequestClose();
  // True from just before the modal run starts until it has returned on the window's thread.
  bool IsInModalRun() const { return m_bInModalRun.load(); }

 protected:
  BOOL OnInitDialog() override;
  // Enter, Escape and clicks on the hidden buttons must not end the window.
  void OnOK() override {}
  void OnCancel() override {}
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  // Posts the close message to `window` (retried, and reported when it never gets through);
  // true when it was posted.
  virtual bool PostCloseRequest(HWND window);

 private:
  friend unsigned long RunWaitWindow(void* pParam);
  void OnWaitTimer();
  void CloseOnOwnThread();

  std::mutex m_closeMutex;
  bool m_bCloseRequested = false;  // under m_closeMutex
  HWND m_hWndForClose = nullptr;   // under m_closeMutex: where a close request is posted
  std::atomic<bool> m_bInModalRun{false};
};

// The running wait window, null when there is none: a name for it, not its owner (the object is
// owned inside wait_dlg.cpp and deleted by DeleteWaitWindow, or with the process once its run has
// ended). Set by the window's thread just before its modal run; cleared by DeleteWaitWindow.
extern std::atomic<CWaitDlg*> g_pWaitDlg;

// Thread entry: with a non-null parameter and no wait window yet, creates one, makes it
// g_pWaitDlg and runs it modally on the calling thread; returns 0 when it has ended (at once
// otherwise).
unsigned long RunWaitWindow(void* pParam);

// Any thread: asks the window in g_pWaitDlg, if there is one, to stop its animation and end on
// its own thread (RequestClose). Neither deletes the object nor clears g_pWaitDlg.
void CloseWaitWindow();

// Deletes the object in g_pWaitDlg and clears it, but only once its thread has left the modal
// run; false (nothing done) while it is still inside.
bool DeleteWaitWindow();

}  // namespace fw
