// The contract of sample_dialog_app.exe, the program the harness self-test drives.
//
//   sample_dialog_app.exe [--message TEXT] [--rounds N] [--log FILE] [--run-copy FOLDER]
//
// With --run-copy it does nothing itself: it copies itself into FOLDER, starts the copy there with
// the other arguments and waits for it, as a shipped updater starts its copy; its exit code is
// the copy's.
// With --message it first shows an information message box (caption kMessageCaption).
// Then it shows its dialog N times (default 1), captioned "Sample Dialog <round>". Each
// round's outcome is appended to FILE as "round R: ended=E checked=C selection=S" and
// the exit code is the last round's outcome packed by PackOutcome.
#pragma once

namespace sample_app {

constexpr int kListBoxId = 1001;
constexpr int kCheckBoxId = 1002;
constexpr int kNoteId = 1003;
constexpr wchar_t kMessageCaption[] = L"Harness Sample App";
constexpr wchar_t kCaptionPrefix[] = L"Sample Dialog ";
constexpr wchar_t kNoteText[] = L"Pick an item, then press OK.";
constexpr const wchar_t* kItems[] = {L"Alpha", L"Beta", L"Gamma"};
constexpr int kItemData[] = {100, 200, 300};

// How a round ended.
enum Ended : int {
  kEndedOk = 1,      // IDOK: the OK button or Enter
  kEndedCancel = 2,  // IDCANCEL: the Cancel button or Escape
  kEndedClose = 3,   // WM_CLOSE, also what SC_CLOSE turns into
  kEndedWatchdog = 4,
};

// Bits 0-2: Ended; bit 3: the check box was checked; bits 4-7: selected index + 1.
constexpr int PackOutcome(int ended, bool checked, int selection) {
  return ended | (checked ? 8 : 0) | ((selection + 1) << 4);
}

constexpr int kExitBadArguments = 250;
constexpr int kExitNoDialog = 251;

}  // namespace sample_app
