// The main window: the service view shown when the tool starts without arguments and without
// a package. A table of every scanner of the inventory; the inventory is loaded, followed
// through device arrival and removal, and updated on worker threads. Workers never touch a
// control: they post to the window, whose thread fills the table and finishes their steps
// (win/window_worker.h). One inventory pass (load, device change or update) runs at a time.
// Quit during the load or a device change is carried out once those workers have replied, so
// the window never goes while a worker uses it; during an update it is refused. The update
// worker always ends with WM_UPDATE_FINISHED, whatever happens inside it; the busy state ends
// when that arrives.
#pragma once
#include <atomic>
#include <mutex>
#include <vector>

#include "discovery/device_info.h"
#include "update/update_result.h"
#include "win/accessible_binding.h"
#include "win/dialog.h"
#include "win/list_ctrl.h"
#include "win/window_worker.h"

namespace fw {

class CKX_FWDlg : public CDialog {
 public:
  CKX_FWDlg();
  ~CKX_FWDlg() override;

  // Posted by the workers (no pointer travels: the rows wait in the window object).
  static constexpr UINT WM_ROWS_READY = WM_APP + 1;             // wParam: kFillRows or kRefreshRows
  static constexpr UINT WM_UPDATE_FINISHED = WM_APP + 2;        // wParam: the update result
  static constexpr UINT WM_DEVICE_CHANGES_SERVED = WM_APP + 3;  // the device-change worker ends
  static constexpr WPARAM kFillRows = 0;
  static constexpr WPARAM kRefreshRows = 1;

  // Shown instead of an update when no row is selected.
  static const wchar_t kNoScannerSelected[];
  static const wchar_t kUpdateSucceeded[];
  static const wchar_t kUpdateFailed[];

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WORD nID, WORD nNotifyCode, HWND hControl) override;
  void OnOK() override;
  void OnCancel() override;
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  // On the update worker: the journaled update of inventory entry `index`, and the post of its end.
  virtual UpdateResult RunUpdate(int index);
  virtual bool PostUpdateFinished(HWND window, UpdateResult result);

  HICON m_hIcon;
  ImageList m_ImageList;
  std::atomic<bool> m_bBusy{false};  // from "Update FW" until the window thread has its result

 private:
  void BuildImageList();
  void InsertColumns();
  void BindListAccessibility();
  void OnTimerLoad();
  void OnDeviceChange();
  void StartDeviceChangeWorker();
  void OnDeviceChangesServed();
  void OnUpdateFw();
  void OnUpdateFinished(UpdateResult result);
  void ShowUpdateResult(UpdateResult result);
  void OnRowsReady(WPARAM kind);
  void OnLoadEnded();
  bool OnPaintMinimised();
  void OnTimer(WPARAM timer);
  // Quit: no pass starts any more, and the window ends once every worker has replied.
  void RequestClose(INT_PTR result);
  void EndWhenWorkersReplied();

  // Worker bodies; `window` is this window's handle, taken on its own thread.
  void LoadDevicesThread(HWND window);
  void DeviceChangeThread(HWND window);
  void UpdateThread(HWND window, int index);
  void PostRows(HWND window, WPARAM kind);

  void FillDeviceList(const std::vector<DEVICEINFO>& devices);
  void RefreshDeviceRows(const std::vector<DEVICEINFO>& devices);
  void UpdateButtonState();

  CListCtrl m_list;
  AccessibleBinding m_listAccess;  // each row reads in words (ui/spoken_rows.h)
  CWindowWorker m_loadWorker;
  CWindowWorker m_deviceChangeWorker;
  CWindowWorker m_updateWorker;
  std::atomic<UpdateResult> m_updateResult{kUpdateNotRun};  // the update worker's, for the watch timer
  bool m_bLoadStarted = false;
  INT_PTR m_nCloseResult = 0;  // window thread only: the choice of a Quit being carried out

  // One pass over the inventory at a time: the load's refresh, a device change's probe and
  // query, the update.
  std::mutex m_inventoryPass;
  std::atomic<bool> m_bClosing{false};

  // Device changes that arrive while a pass runs are served by one more pass, of the running
  // worker or, once it has ended, of a new one.
  std::mutex m_deviceChangeMutex;
  bool m_bDeviceChangePending = false;

  // The inventory as the last pass left it, for the window's thread to show.
  std::mutex m_rowsMutex;
  std::vector<DEVICEINFO> m_latestRows;
};

}  // namespace fw
