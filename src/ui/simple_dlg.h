// The device list window of the "-run" mode: the scanners whose installed firmware version is
// known, as "<model> (<installed> --> <package>)" with a battery icon; Refresh, Update FW (asks,
// updates on a worker thread while the window keeps answering with its buttons disabled and
// the wait cursor, reports when the worker posts its end, then the window ends) and Quit.
// The inventory refresh (at the start and on Refresh) runs on a worker the same way; the list
// is filled when it posts its end (win/window_worker.h). Each entry keeps the index of its
// inventory entry. The buttons stay disabled and the window refuses to close until the worker
// has been joined, and nothing starts while one runs.
#pragma once
#include <atomic>
#include <string>

#include "ui/list_box_ch.h"
#include "update/update_result.h"
#include "win/accessible_binding.h"
#include "win/dialog.h"
#include "win/window_worker.h"

namespace fw {

class CSimpleDlg : public CDialog {
 public:
  CSimpleDlg();
  ~CSimpleDlg() override;

  // Posted by the update worker; wParam: the update result.
  static constexpr UINT WM_UPDATE_FINISHED = WM_APP + 2;
  // Posted by the refresh worker; the inventory then holds what the list shows.
  static constexpr UINT WM_REFRESH_FINISHED = WM_APP + 3;

  // The tool's own texts of the four boxes, shown when the catalogue has none.
  static const wchar_t kAskBeforeUpdate[];  // MSG1
  static const wchar_t kUpdateSucceeded[];  // MSG2
  static const wchar_t kUpdateFailed[];     // MSG3
  static const wchar_t kNoScannerListed[];  // MSG4

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WORD nID, WORD nNotifyCode, HWND hControl) override;
  void OnOK() override;
  void OnCancel() override;
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  // On the update worker: the journaled update of inventory entry `index`, and the post of its end.
  virtual UpdateResult RunUpdate(int index);
  virtual bool PostUpdateFinished(HWND window, UpdateResult result);

  void Refresh();
  void OnUpdateFw();

  CListBoxCH m_listDevices;
  AccessibleBinding m_listAccess;  // each entry reads its spoken text (ui/spoken_rows.h)

 private:
  void UpdateThread(HWND window, int index);
  void SetBusy(bool busy);
  void BindListAccessibility();
  void OnUpdateFinished(UpdateResult result);
  void ShowUpdateResult(UpdateResult result);
  void RefreshThread(HWND window);
  void OnRefreshFinished();
  void ShowRefreshResult();
  void FillList();

  CWindowWorker m_updateWorker;
  CWindowWorker m_refreshWorker;
  std::atomic<UpdateResult> m_updateResult{kUpdateNotRun};  // the worker's, for the watch timer
  // Window thread only: from a worker's start (update or refresh) until it has been joined.
  bool m_bBusy = false;
  bool m_bRefreshing = false;  // window thread only: the busy work is a refresh
  bool m_bClosing = false;     // window thread only: the window is being destroyed
};

}  // namespace fw
