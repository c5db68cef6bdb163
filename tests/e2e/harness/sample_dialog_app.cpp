// A small dialog program from an in-memory template: a list box of three items, a check
// box, a note, OK and Cancel. Its exit code tells how the last dialog ended.
#include "sample_dialog_app.h"

#include <windows.h>
#include <shellapi.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <iterator>
#include <vector>

namespace {

// Builds a DLGTEMPLATE followed by its DLGITEMTEMPLATEs, each aligned to a DWORD.
class TemplateBuilder {
 public:
  TemplateBuilder(DWORD style, short cx, short cy, const wchar_t* caption) {
    DLGTEMPLATE head{};
    head.style = style | DS_SETFONT;
    head.cx = cx;
    head.cy = cy;
    countAt_ = offsetof(DLGTEMPLATE, cdit);
    PutRaw(&head, sizeof head);
    PutWord(0);  // no menu
    PutWord(0);  // standard dialog class
    PutString(caption);
    PutWord(8);  // point size of DS_SETFONT
    PutString(L"MS Shell Dlg");
  }

  void Add(WORD classAtom, DWORD style, short x, short y, short cx, short cy, int id, const wchar_t* text) {
    Align();
    DLGITEMTEMPLATE item{};
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.id = static_cast<WORD>(id);
    PutRaw(&item, sizeof item);
    PutWord(0xFFFF);
    PutWord(classAtom);
    PutString(text);
    PutWord(0);  // no creation data
    ++*reinterpret_cast<WORD*>(&bytes_[countAt_]);
  }

  const DLGTEMPLATE* Get() {
    Align();
    return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data());
  }

 private:
  void PutRaw(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  void PutWord(WORD value) { PutRaw(&value, sizeof value); }
  void PutString(const wchar_t* text) { PutRaw(text, (wcslen(text) + 1) * sizeof(wchar_t)); }
  void Align() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }

  std::vector<uint8_t> bytes_;
  size_t countAt_ = 0;
};

constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kStaticAtom = 0x0082;
constexpr WORD kListBoxAtom = 0x0083;
constexpr UINT_PTR kWatchdogTimer = 1;
constexpr UINT kWatchdogMs = 180000;  // ends a dialog nobody closes

struct Outcome {
  int ended = sample_app::kEndedWatchdog;
  bool checked = false;
  int selection = -1;
};

void EndWith(HWND dialog, int ended) {
  auto* outcome = reinterpret_cast<Outcome*>(GetWindowLongPtrW(dialog, DWLP_USER));
  outcome->ended = ended;
  outcome->checked = IsDlgButtonChecked(dialog, sample_app::kCheckBoxId) == BST_CHECKED;
  outcome->selection = static_cast<int>(SendDlgItemMessageW(dialog, sample_app::kListBoxId, LB_GETCURSEL, 0, 0));
  EndDialog(dialog, ended);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      HWND list = GetDlgItem(dialog, sample_app::kListBoxId);
      for (size_t i = 0; i < std::size(sample_app::kItems); ++i) {
        auto index = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sample_app::kItems[i]));
        SendMessageW(list, LB_SETITEMDATA, index, sample_app::kItemData[i]);
      }
      SetTimer(dialog, kWatchdogTimer, kWatchdogMs, nullptr);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK)
        EndWith(dialog, sample_app::kEndedOk);
      else if (LOWORD(wParam) == IDCANCEL)
        EndWith(dialog, sample_app::kEndedCancel);
      else
        return FALSE;
      return TRUE;
    case WM_CLOSE:
      EndWith(dialog, sample_app::kEndedClose);
      return TRUE;
    case WM_TIMER:
      if (wParam != kWatchdogTimer) return FALSE;
      EndWith(dialog, sample_app::kEndedWatchdog);
      return TRUE;
  }
  return FALSE;
}

const DLGTEMPLATE* SampleTemplate(TemplateBuilder& builder) {
  builder.Add(kListBoxAtom, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 7, 120, 50, sample_app::kListBoxId,
              L"");
  builder.Add(kButtonAtom, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 62, 120, 10, sample_app::kCheckBoxId, L"Keep settings");
  builder.Add(kButtonAtom, BS_DEFPUSHBUTTON | WS_TABSTOP, 135, 7, 58, 14, IDOK, L"OK");
  builder.Add(kButtonAtom, BS_PUSHBUTTON | WS_TABSTOP, 135, 24, 58, 14, IDCANCEL, L"Cancel");
  // The lower left corner stays empty so tests find the dialog's face colour there.
  builder.Add(kStaticAtom, SS_LEFT, 135, 44, 58, 30, sample_app::kNoteId, sample_app::kNoteText);
  return builder.Get();
}

void AppendLog(const std::wstring& path, int round, const Outcome& outcome) {
  if (path.empty()) return;
  FILE* file = _wfopen(path.c_str(), L"ab");
  if (!file) return;
  std::fprintf(file, "round %d: ended=%d checked=%d selection=%d\n", round, outcome.ended, outcome.checked ? 1 : 0,
               outcome.selection);
  std::fclose(file);
}

}  // namespace

// As a shipped updater starts its copy: this program copied into `folder` and started there with
// the other arguments, waited for; its exit code is the copy's. The copy and the folder go after.
int RunCopy(const std::wstring& folder, const std::wstring& arguments) {
  wchar_t self[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return sample_app::kExitBadArguments;
  const std::wstring copy = folder + L"\\sample_dialog_app.exe";
  CreateDirectoryW(folder.c_str(), nullptr);
  if (!CopyFileW(self, copy.c_str(), FALSE)) return sample_app::kExitBadArguments;
  std::wstring line = L"\"" + copy + L"\"" + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  DWORD code = sample_app::kExitNoDialog;
  if (CreateProcessW(copy.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    WaitForSingleObject(started.hProcess, INFINITE);
    GetExitCodeProcess(started.hProcess, &code);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
  DeleteFileW(copy.c_str());
  RemoveDirectoryW(folder.c_str());
  return static_cast<int>(code);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring message, logPath, copyFolder, copyArguments;
  int rounds = 1;
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    if (i + 1 >= argc) return sample_app::kExitBadArguments;
    const std::wstring value = argv[++i];
    if (arg == L"--run-copy") {
      copyFolder = value;
      continue;
    }
    if (arg == L"--message")
      message = value;
    else if (arg == L"--rounds")
      rounds = _wtoi(value.c_str());
    else if (arg == L"--log")
      logPath = value;
    else
      return sample_app::kExitBadArguments;
    copyArguments += L" " + arg + L" \"" + value + L"\"";
  }
  LocalFree(argv);
  if (rounds < 1) return sample_app::kExitBadArguments;
  if (!copyFolder.empty()) return RunCopy(copyFolder, copyArguments);

  if (!message.empty()) MessageBoxW(nullptr, message.c_str(), sample_app::kMessageCaption, MB_OK | MB_ICONINFORMATION);

  int exitCode = sample_app::kExitNoDialog;
  for (int round = 1; round <= rounds; ++round) {
    std::wstring caption = sample_app::kCaptionPrefix + std::to_wstring(round);
    TemplateBuilder builder(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 200, 120, caption.c_str());
    Outcome outcome;
    if (DialogBoxIndirectParamW(instance, SampleTemplate(builder), nullptr, DialogProc,
                                reinterpret_cast<LPARAM>(&outcome)) <= 0)
      return sample_app::kExitNoDialog;
    AppendLog(logPath, round, outcome);
    exitCode = sample_app::PackOutcome(outcome.ended, outcome.checked, outcome.selection);
  }
  return exitCode;
}
