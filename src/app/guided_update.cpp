#include "app/guided_update.h"

#include <windows.h>

#include "app/fw_app.h"
#include "app/wait_window_run.h"
#include "catalogue/catalogue.h"
#include "discovery/device_info.h"
#include "discovery/model_list.h"
#include "discovery/ready_devices.h"
#include "discovery/refresh.h"
#include "ui/msg_dlg.h"
#include "ui/sel_lang_dlg.h"
#include "update/journaled_update.h"
#include "win/win_app.h"

namespace fw {

namespace {

// One message of the run: its catalogue key, buttons and text area (pixels at 96 DPI).
struct RunMessage {
  const wchar_t* key;
  int nButtons;
  int nTextWidth;
  int nTextHeight;
  bool bConfirm;
};

constexpr RunMessage kNoScannerMode1{L"MSG5", 0, 430, 120, false};
constexpr RunMessage kNoScanner{L"MSG6", 0, 430, 150, false};
constexpr RunMessage kAskBeforeDriverUpdate{L"MSG7", 1, 320, 40, false};
constexpr RunMessage kFilesHandedOver{L"MSG9", 0, 380, 160, false};
constexpr RunMessage kScannerUpdating{L"MSG10", 0, 350, 150, false};
constexpr RunMessage kNoteSecurityKey{L"MSG11", 0, 350, 110, true};
constexpr RunMessage kCardOrBattery{L"MSG8", 0, 420, 80, false};

constexpr int kWarningIcon = 32515;  // IDI_WARNING

INT_PTR Show(CMsgDlg& dialog, const RunMessage& message) {
  dialog.m_nIconId = kWarningIcon;
  dialog.m_strMessage = GetCatalogueText(message.key);
  dialog.m_nButtons = message.nButtons;
  dialog.m_nTextWidth = message.nTextWidth;
  dialog.m_nTextHeight = message.nTextHeight;
  dialog.m_bConfirm = message.bConfirm;
  return dialog.DoModal();
}

// The journaled update of entry `index`. After the user confirmed, an exception other than the
// vanished entry's (journaled with the attempt) ends as a failed update, so the run shows its
// failure box instead of ending in the top-level handler.
UpdateResult GuidedAttempt(UpdatePath path, int index) {
  try {
    return RunJournaledUpdate(kGuidedMode, path, index);
  } catch (const CInvalidArgException&) {
    throw;
  } catch (...) {
    return kUpdateNotRun;
  }
}

void RunStorageUpdate(CKX_FWApp& app, int index) {
  const WaitWindowRunResult run =
      RunBehindWaitWindow(&app, [index] { return GuidedAttempt(UpdatePath::kStorage, index); });
  ClearDevices();
  AfxMessageBox(GetCatalogueText(run.result == kUpdateDone ? L"MSG13" : L"MSG12"), MB_OK);
}

void RunDriverUpdate(CKX_FWApp& app, CMsgDlg& dialog, int index) {
  if (Show(dialog, kAskBeforeDriverUpdate) != IDOK) return;  // Cancel or the close box
  const WaitWindowRunResult run =
      RunBehindWaitWindow(&app, [index] { return GuidedAttempt(UpdatePath::kDriver, index); });
  switch (run.result) {
    case kUpdateDone:
      Show(dialog, kFilesHandedOver);
      Show(dialog, kScannerUpdating);
      Show(dialog, kNoteSecurityKey);
      break;
    case kUpdateBatteryLow:
    case kUpdateCardNotReady:
      Show(dialog, kCardOrBattery);
      break;
    default:
      // A confirmed update never ends in silence: every other failure gets the standard box,
      // as on the storage path (the journal holds its cause).
      AfxMessageBox(GetCatalogueText(L"MSG12"), MB_OK);
      break;
  }
  ClearDevices();
}

}  // namespace

void RunGuidedUpdate(CKX_FWApp& app) {
  LoadCatalogue();
  if (!ChooseLanguage()) return;  // cancelled: the run ends without a message

  CMsgDlg dialog;
  ClearDevices();
  const std::wstring modelList = PackageModelListPath();
  RefreshDevices(modelList);  // no window while the inventory is built

  if (CountReadyDevices() == 0) {
    Show(dialog, ReadUpdateMode(modelList) == 1 ? kNoScannerMode1 : kNoScanner);
    return;
  }

  const int index = FindFirstReadyDevice();
  if (index < 0) return;  // cannot happen while an entry counts as ready
  if (g_arrDevices.GetAt(index).bStorageMode == 1)
    RunStorageUpdate(app, index);
  else
    RunDriverUpdate(app, dialog, index);
}

}  // namespace fw
