// The guided update ("-quorvel") of FW_sim.exe, the product built with the simulated device
// port, driven through its real windows against the scanner simulator: every branch of the run,
// each checked by what the simulated scanner received as well as by what was shown.
//
// Each run gets a folder of its own beside this binary: a copy of FW_sim.exe with a package
// (the sample package, its model list changed where the case needs it) and the scanner's
// scenario files. A scanner behind its driver is a test driver library in %windir%\twain_32
// whose storage card is the prefix's C: drive.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleacc.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../windows/journal_watch.h"
#include "../windows/test_files.h"
#include "accessibility_reader.h"
#include "dialog_actions.h"
#include "keyboard_input.h"
#include "win/handles.h"
#include "message_box.h"
#include "process.h"
#include "screenshot.h"
#include "simulated_scanners.h"
#include "wait.h"
#include "window_finder.h"
#include "window_info.h"
#include "window_settle.h"

namespace {

constexpr DWORD kRunTimeoutMs = 300000;  // watchdog of one run (seconds natively; a minute or more emulated)
constexpr int kIdList = 1001, kIdMsgText = 1005, kIdProgress = 1006, kIdConfirmed = 1007;
constexpr wchar_t kCaption[] = L"Quorvel Firmware Tool";
constexpr const wchar_t* kImageName = fw_e2e::kSimulatedImageName;

using fw::test::ReadText;
using fw::test::RemoveTree;
using fw::test::WriteText;

std::vector<char> ReadBytes(const std::wstring& path) { return fw::test::ReadFileBytes(path); }
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// A catalogue text of the package (its English section unless named), line feeds for its "\n"
// pairs.
std::wstring CatalogueText(const std::wstring& infoIni, const wchar_t* key, const std::wstring& section = L"1033") {
  wchar_t buffer[520] = {};
  ::GetPrivateProfileStringW(section.c_str(), key, L"", buffer, 520, infoIni.c_str());
  std::wstring text = buffer;
  for (size_t at = 0; (at = text.find(L"\\n", at)) != std::wstring::npos;) text.replace(at, 2, L"\n"), ++at;
  return text;
}

int Dpi() { return ::GetDeviceCaps(fw::WindowDc(nullptr).Get(), LOGPIXELSY); }
int Scale(int value) { return ::MulDiv(value, Dpi(), 96); }

// kGone: a window that was gone before it could be read, as the wait window of an update that
// ends at once can be.
enum class Kind { kLanguage, kMessage, kWait, kMessageBox, kOther, kGone };

// One window the run showed, as found.
struct Shown {
  Kind kind = Kind::kOther;
  HWND handle = nullptr;
  std::wstring caption;
  std::wstring text;  // message text, or the message box's
  SIZE textArea{};    // the message window's text control
  bool hasIcon = false;
  int buttons = 0;  // visible buttons of a message box
  bool okEnabled = false;
  bool cancelVisible = false;
  bool confirmVisible = false;
  std::string Describe() const {
    const char* names[] = {"language", "message", "wait", "message box", "other", "gone"};
    return std::string(names[int(kind)]) + ": " + Narrow(text.substr(0, 40));
  }
};

Shown Read(HWND window) {
  Shown shown;
  shown.handle = window;
  auto info = fw_e2e::DescribeWindow(window);
  if (!info) {
    shown.kind = ::IsWindow(window) ? Kind::kOther : Kind::kGone;
    return shown;
  }
  shown.caption = info->caption;
  if (fw_e2e::FindControl(*info, kIdProgress)) {
    shown.kind = Kind::kWait;
  } else if (const fw_e2e::ControlInfo* text = fw_e2e::FindControl(*info, kIdMsgText)) {
    shown.kind = Kind::kMessage;
    shown.text = text->text;
    shown.textArea = {text->rect.right - text->rect.left, text->rect.bottom - text->rect.top};
    const fw_e2e::ControlInfo* ok = fw_e2e::FindControl(*info, IDOK);
    const fw_e2e::ControlInfo* cancel = fw_e2e::FindControl(*info, IDCANCEL);
    const fw_e2e::ControlInfo* confirm = fw_e2e::FindControl(*info, kIdConfirmed);
    shown.okEnabled = ok && ok->enabled;
    shown.cancelVisible = cancel && cancel->visible;
    shown.confirmVisible = confirm && confirm->visible;
  } else if (fw_e2e::FindControl(*info, kIdList)) {
    shown.kind = Kind::kLanguage;
  } else if (auto box = fw_e2e::ReadMessageBox(window)) {
    shown.kind = Kind::kMessageBox;
    shown.text = box->text;
    shown.hasIcon = box->hasIcon;
    shown.buttons = int(box->buttons.size());
  }
  return shown;
}

// How the test answers a window: it may act on it and returns when done.
using Answer = std::function<void(const Shown&)>;

// One FW_sim.exe run in a folder of its own.
class GuidedRun : public fw_e2e::SimulatedScanners {
 public:
  explicit GuidedRun(const std::wstring& name) : SimulatedScanners(L"guided", name), m_name(name) {}

  // Starts the run and answers each window it shows until the process ends. Every window is
  // saved as a screenshot. The language window gets OK (English first) unless `answer` acts.
  std::vector<Shown> Run(const Answer& answer) {
    ApplyScenario();
    std::vector<Shown> shown;
    auto process = fw_e2e::Process::Start(fw_e2e::JoinCommandLine({Program(), L"-quorvel"}));
    if (!process) {
      ADD_FAILURE() << "FW_sim.exe did not start";
      return shown;
    }
    const DWORD deadline = ::GetTickCount() + kRunTimeoutMs;
    std::vector<HWND> handled;
    while (!process->WaitForExit(20)) {
      if (::GetTickCount() > deadline) {
        ADD_FAILURE() << Narrow(m_name) << ": the run did not end";
        process->Terminate();
        break;
      }
      for (HWND window : fw_e2e::TopLevelWindows(process->Id())) {
        if (std::find(handled.begin(), handled.end(), window) != handled.end()) continue;
        handled.push_back(window);
        fw_e2e::WaitUntilPainted(window, 200, 5000);
        Shown seen = Read(window);
        fw_e2e::SaveWindowScreenshot(window, Folder() + L"\\" + std::to_wstring(shown.size() + 1) + L".png");
        shown.push_back(seen);
        answer(seen);
      }
    }
    m_exitCode = process->ExitCode().value_or(~0u);
    return shown;
  }
  DWORD ExitCode() const { return m_exitCode; }

 private:
  std::wstring m_name;
  DWORD m_exitCode = 0;
};

// The model list of a package whose scanners all come through their drivers: the sample list
// without the KX-310, whose drive would otherwise make it a storage-mode entry first.
constexpr char kModelListWithoutKx310[] =
    "[scanner]\r\nitem0 = Quorvel Inc., Quorvel KX-410D\r\nitem1 = Quorvel Inc., Quorvel LX-310\r\n\r\n"
    "[attribute]\r\nUpdateMode = 1\r\n";

// A user's answers: OK everywhere (language English), the wait window left alone.
void AnswerOk(const Shown& shown) {
  if (shown.kind == Kind::kWait || shown.kind == Kind::kGone) return;
  fw_e2e::ClickButton(shown.handle, IDOK);
}

std::vector<Kind> Kinds(const std::vector<Shown>& shown) {
  std::vector<Kind> kinds;
  for (const Shown& s : shown) kinds.push_back(s.kind);
  return kinds;
}
// An update that ends at once may end before its wait window was ever shown or read: the window
// is then closed as it is created and nobody sees it.
std::vector<Kind> KindsBesidesWait(const std::vector<Shown>& shown) {
  std::vector<Kind> kinds;
  for (const Shown& s : shown)
    if (s.kind != Kind::kWait && s.kind != Kind::kGone) kinds.push_back(s.kind);
  return kinds;
}
std::string Sequence(const std::vector<Shown>& shown) {
  std::string out;
  for (const Shown& s : shown) out += "[" + s.Describe() + "] ";
  return out;
}

TEST(GuidedUpdate, CancellingTheLanguageEndsTheRunWithoutScanningOrShowingAnything) {
  GuidedRun run(L"language-cancelled");
  run.AddDriverScanner();
  const auto shown = run.Run([](const Shown& s) { fw_e2e::PressEscape(s.handle); });
  EXPECT_EQ(Kinds(shown), (std::vector<Kind>{Kind::kLanguage})) << Sequence(shown);
  EXPECT_EQ(run.DriverCalls(), "");  // the driver was never even loaded
}

TEST(GuidedUpdate, NoScannerShowsTheMessageThePackagesUpdateModeChooses) {
  struct Case {
    const char* what;
    const char* modelList;  // null: no Additional.ini
    const wchar_t* key;
    int height;
  };
  const Case cases[] = {
      {"UpdateMode 1", "[scanner]\r\nitem0 = Quorvel Inc., Quorvel KX-310\r\n[attribute]\r\nUpdateMode = 1\r\n",
       L"MSG5", 120},
      {"UpdateMode 0", "[scanner]\r\nitem0 = Quorvel Inc., Quorvel KX-310\r\n[attribute]\r\nUpdateMode = 0\r\n",
       L"MSG6", 150},
      {"no Additional.ini", nullptr, L"MSG6", 150},
  };
  for (const Case& c : cases) {
    GuidedRun run(std::wstring(L"no-scanner-") + c.key + (c.modelList ? L"" : L"-no-list"));
    if (c.modelList)
      run.SetModelList(c.modelList);
    else
      run.RemoveModelList();
    const auto shown = run.Run(AnswerOk);
    ASSERT_EQ(Kinds(shown), (std::vector<Kind>{Kind::kLanguage, Kind::kMessage})) << c.what << " " << Sequence(shown);
    EXPECT_EQ(shown[1].caption, kCaption) << c.what;
    EXPECT_EQ(shown[1].text, CatalogueText(run.InfoIni(), c.key)) << c.what;
    EXPECT_FALSE(shown[1].text.empty()) << c.what;
    EXPECT_EQ(shown[1].textArea.cx, Scale(430)) << c.what;
    EXPECT_EQ(shown[1].textArea.cy, Scale(c.height)) << c.what;
    EXPECT_FALSE(shown[1].cancelVisible) << c.what;
  }
}

TEST(GuidedUpdate, StorageScannerReceivesTheImageBehindTheWaitWindowThenCompletedInAStandardBox) {
  GuidedRun run(L"storage-success");
  // Busy answers before each chunk keep the transfer going long enough to be seen.
  run.AddStorageScanner("busy_before_chunk=3,3,3,3,3,3,3,3,3,3,3\r\n");
  const fw::test::JournalWatch journal;
  std::string requestsWhileWaitShown = "unread";
  bool waitGoneBeforeResult = false;
  HWND wait = nullptr;
  const auto shown = run.Run([&](const Shown& s) {
    if (s.kind == Kind::kWait) {
      wait = s.handle;
      requestsWhileWaitShown = run.Requests();  // the record is written at the finish command
      return;
    }
    if (s.kind == Kind::kMessageBox) waitGoneBeforeResult = wait && !::IsWindow(wait);
    AnswerOk(s);
  });
  ASSERT_EQ(Kinds(shown), (std::vector<Kind>{Kind::kLanguage, Kind::kWait, Kind::kMessageBox})) << Sequence(shown);
  EXPECT_EQ(requestsWhileWaitShown, "");  // the window came while the transfer ran...
  EXPECT_TRUE(waitGoneBeforeResult);      // ...and went before the result was told
  EXPECT_EQ(shown[2].caption, kCaption);
  EXPECT_EQ(shown[2].text, CatalogueText(run.InfoIni(), L"MSG13"));
  EXPECT_TRUE(shown[2].hasIcon);
  EXPECT_EQ(shown[2].buttons, 1);

  const std::vector<char> image = ReadBytes(run.PackageModel() + L"\\" + kImageName);
  std::vector<char> received = ReadBytes(run.ReceivedImagePath());
  ASSERT_GE(received.size(), image.size());
  received.resize(image.size());
  EXPECT_TRUE(received == image) << "the scanner did not receive the image byte for byte";
  const std::string requests = run.Requests();
  EXPECT_NE(requests.find("c6 len=4"), std::string::npos) << requests;
  EXPECT_TRUE(journal.HasLineWith({"\tupdate\tmode=guided\tpath=storage\tmodel=Quorvel KX-310\t", "\tresult=1 done\r"}))
      << journal.Added();
}

TEST(GuidedUpdate, StorageTransferFailureShowsUpdateFailedAndSendsNoFinish) {
  GuidedRun run(L"storage-failure");
  run.AddStorageScanner("fault=write,2,command\r\n");
  const fw::test::JournalWatch journal;
  const auto shown = run.Run(AnswerOk);
  ASSERT_EQ(Kinds(shown).back(), Kind::kMessageBox) << Sequence(shown);
  EXPECT_EQ(shown.back().caption, kCaption);
  EXPECT_EQ(shown.back().text, CatalogueText(run.InfoIni(), L"MSG12"));
  EXPECT_TRUE(shown.back().hasIcon);
  const std::string requests = run.Requests();
  EXPECT_EQ(requests.find("c6 len=4"), std::string::npos) << requests;
  EXPECT_NE(requests.find("c5 len=65536"), std::string::npos) << requests;
  EXPECT_TRUE(journal.HasLineWith(
      {"\tmode=guided\tpath=storage\t",
       "\tresult=7 storage transfer failed\tstep=write data at image offset 0x00020000\terror=1117 "}))
      << journal.Added();
}

// An exception inside the update after the user chose to update (here thrown by the simulated
// scanner mid-transfer) ends as a failed update: the failure box and the attempt's journal line.
TEST(GuidedUpdate, StorageUpdateEndingOnAnExceptionShowsUpdateFailedAndIsJournaled) {
  GuidedRun run(L"storage-exception");
  run.AddStorageScanner("fault=write,1,throws\r\n");
  const fw::test::JournalWatch journal;
  const auto shown = run.Run(AnswerOk);
  ASSERT_EQ(Kinds(shown).back(), Kind::kMessageBox) << Sequence(shown);
  EXPECT_EQ(shown.back().text, CatalogueText(run.InfoIni(), L"MSG12"));
  EXPECT_EQ(run.ExitCode(), 0u);
  EXPECT_TRUE(
      journal.HasLineWith({"\tupdate\tmode=guided\tpath=storage\tmodel=Quorvel KX-310\t",
                           "\tresult=0 not run\tstep=the update ended on an exception: the simulated scanner threw"}))
      << journal.Added();
}

TEST(GuidedUpdate, DriverQuestionCancelledOrClosedStartsNoUpdate) {
  struct Case {
    const char* what;
    void (*answer)(HWND);
  };
  const Case cases[] = {
      {"Cancel", [](HWND w) { fw_e2e::ClickButton(w, IDCANCEL); }},
      {"close box", [](HWND w) { fw_e2e::CloseWindowBy(w, fw_e2e::CloseMethod::SystemCommand); }},
  };
  for (const Case& c : cases) {
    GuidedRun run(std::wstring(L"driver-question-") + (c.answer == cases[0].answer ? L"cancel" : L"close"));
    run.SetModelList(kModelListWithoutKx310);
    run.AddDriverScanner();
    const auto shown = run.Run([&](const Shown& s) {
      if (s.kind == Kind::kMessage)
        c.answer(s.handle);
      else
        AnswerOk(s);
    });
    ASSERT_EQ(Kinds(shown), (std::vector<Kind>{Kind::kLanguage, Kind::kMessage})) << c.what << " " << Sequence(shown);
    EXPECT_EQ(shown[1].text, CatalogueText(run.InfoIni(), L"MSG7")) << c.what;
    EXPECT_EQ(shown[1].textArea.cx, Scale(320)) << c.what;
    EXPECT_EQ(shown[1].textArea.cy, Scale(40)) << c.what;
    EXPECT_TRUE(shown[1].cancelVisible) << c.what;
    EXPECT_FALSE(run.PrepareUpdateSent()) << c.what;
    EXPECT_NE(run.DriverCalls().find("GeneralOperation"), std::string::npos) << c.what;  // it was asked for its version
    EXPECT_TRUE(run.NewCardFiles().empty()) << c.what;
  }
}

TEST(GuidedUpdate, DriverUpdateCopiesTheFilesThenThreeNoticesTheLastOnlyAfterConfirming) {
  for (const bool closeLastByCloseBox : {false, true}) {
    GuidedRun run(closeLastByCloseBox ? L"driver-success-closed" : L"driver-success");
    run.SetModelList(kModelListWithoutKx310);
    run.AddDriverScanner();
    const fw::test::JournalWatch journal;
    bool okRefusedBeforeTicking = false;
    int messages = 0;
    const auto shown = run.Run([&](const Shown& s) {
      if (s.kind != Kind::kMessage) return AnswerOk(s);
      if (++messages < 4) return AnswerOk(s);
      // The third notice: OK cannot be clicked until "Confirmed" is ticked.
      okRefusedBeforeTicking = !s.okEnabled && !fw_e2e::ClickButton(s.handle, IDOK);
      if (closeLastByCloseBox) {
        fw_e2e::CloseWindowBy(s.handle, fw_e2e::CloseMethod::SystemCommand);
        return;
      }
      fw_e2e::SetCheckByClick(s.handle, kIdConfirmed, true, 5000);
      fw_e2e::ClickButton(s.handle, IDOK);
    });
    const char* what = closeLastByCloseBox ? "closed by its close box" : "confirmed";
    ASSERT_EQ(Kinds(shown), (std::vector<Kind>{Kind::kLanguage, Kind::kMessage, Kind::kWait, Kind::kMessage,
                                               Kind::kMessage, Kind::kMessage}))
        << what << " " << Sequence(shown);
    EXPECT_EQ(shown[1].text, CatalogueText(run.InfoIni(), L"MSG7"));
    EXPECT_EQ(shown[3].text, CatalogueText(run.InfoIni(), L"MSG9"));
    EXPECT_EQ(shown[4].text, CatalogueText(run.InfoIni(), L"MSG10"));
    EXPECT_EQ(shown[5].text, CatalogueText(run.InfoIni(), L"MSG11"));
    EXPECT_EQ(shown[3].textArea.cx, Scale(380));
    EXPECT_EQ(shown[3].textArea.cy, Scale(160));
    EXPECT_EQ(shown[4].textArea.cx, Scale(350));
    EXPECT_EQ(shown[5].textArea.cy, Scale(110));
    EXPECT_FALSE(shown[3].confirmVisible);
    EXPECT_TRUE(shown[5].confirmVisible);
    EXPECT_FALSE(shown[5].cancelVisible);
    EXPECT_TRUE(okRefusedBeforeTicking) << what;
    EXPECT_EQ(run.ExitCode(), 0u) << what;
    EXPECT_TRUE(journal.HasLineWith({"\tupdate\tmode=guided\tpath=driver\t", "\tresult=1 done\r"})) << journal.Added();

    // The scanner was told to prepare, and its card holds the model's files, byte for byte.
    EXPECT_TRUE(run.PrepareUpdateSent());
    EXPECT_EQ(run.NewCardFiles(), (std::vector<std::wstring>{kImageName, L"exe.ico"}));
    for (const wchar_t* name : {kImageName, L"exe.ico"})
      EXPECT_TRUE(ReadBytes(std::wstring(L"C:\\") + name) == ReadBytes(run.PackageModel() + L"\\" + name))
          << Narrow(name);
  }
}

TEST(GuidedUpdate, DriverRefusalsForBatteryAndCardShowTheCardOrBatteryMessage) {
  struct Case {
    const char* what;
    std::string scenario;
    bool prepareSent;
  };
  const Case cases[] = {
      {"battery below its minimum (3)", "battery=0,1,2\r\n", false},
      {"scanner not ready (5)", "ready=0\r\n", false},
  };
  for (const Case& c : cases) {
    GuidedRun run(std::wstring(L"driver-refused-") + (c.prepareSent ? L"x" : L"") +
                  (c.scenario[0] == 'b' ? L"battery" : L"ready"));
    run.SetModelList(kModelListWithoutKx310);
    run.AddDriverScanner(c.scenario);
    const auto shown = run.Run(AnswerOk);
    ASSERT_EQ(KindsBesidesWait(shown), (std::vector<Kind>{Kind::kLanguage, Kind::kMessage, Kind::kMessage}))
        << c.what << " " << Sequence(shown);
    EXPECT_EQ(shown.back().text, CatalogueText(run.InfoIni(), L"MSG8")) << c.what;
    EXPECT_EQ(shown.back().textArea.cx, Scale(420)) << c.what;
    EXPECT_EQ(shown.back().textArea.cy, Scale(80)) << c.what;
    EXPECT_EQ(run.PrepareUpdateSent(), c.prepareSent) << c.what;
    EXPECT_TRUE(run.NewCardFiles().empty()) << c.what;
  }
}

// After the user confirmed, every failure but the two of MSG8 ends in the standard failure box
// (never the success notices), with its cause in the journal: the file and the system error
// where the card copy failed. Each case changes the world while the question is shown.
TEST(GuidedUpdate, DriverFailuresAfterConfirmingShowUpdateFailed) {
  const std::wstring image = std::wstring(L"C:\\") + kImageName;
  struct Case {
    const wchar_t* name;
    const char* cardKeys;  // of the card's drive section; "@" stands for the driver's call record
    std::function<void(GuidedRun&)> atQuestion;
    std::vector<std::string> journal;  // parts of the attempt's line
    bool prepareSent;
  };
  HANDLE held = INVALID_HANDLE_VALUE;
  const std::string imageUtf8 = "C:\\" + Narrow(kImageName);
  const Case cases[] = {
      {L"driver-library-gone",
       "",
       [](GuidedRun& run) { ::DeleteFileW(run.DriverLibrary().c_str()); },
       {"\tresult=4 driver not loaded\tstep=load the driver\terror=126 "},
       false},
      {L"driver-model-folder-gone",
       "",
       [](GuidedRun& run) { RemoveTree(run.PackageModel()); },
       {"\tresult=6 model folder missing\tstep=list the model folder ", "\terror=3 "},
       true},
      {L"driver-model-folder-empty",
       "",
       [](GuidedRun& run) {
         for (const wchar_t* name : {kImageName, L"exe.ico"})
           ::DeleteFileW((run.PackageModel() + L"\\" + name).c_str());
       },
       {"\tresult=8 card copy failed\tstep=find a file to copy in ", "\terror=2 "},
       true},
      {L"driver-card-file-write-protected",
       "",
       [&](GuidedRun&) { ::CreateDirectoryW(image.c_str(), nullptr); },
       {"\tresult=8 card copy failed\tstep=replace " + imageUtf8 + " with its new copy", "\terror="},
       true},
      {L"driver-card-file-held-open",
       "",
       [&](GuidedRun&) {
         WriteText(image, "old firmware");
         held = ::CreateFileW(image.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
       },
       {"\tresult=8 card copy failed\tstep=replace " + imageUtf8 + " with its new copy", "\terror="},
       true},
      {L"driver-card-leaves",
       "leaves_after_answers=2\r\nprepare_record=@\r\n",
       [](GuidedRun&) {},
       {"\tresult=8 card copy failed\tstep=copy C:\\", ": the card has left\terror=21 "},
       true},
  };
  for (const Case& c : cases) {
    const std::string what = Narrow(c.name);
    GuidedRun run(c.name);
    run.SetModelList(kModelListWithoutKx310);
    std::string cardKeys = c.cardKeys;
    if (const std::size_t at = cardKeys.find('@'); at != std::string::npos)
      cardKeys.replace(at, 1, Narrow(run.DriverRecord()));
    run.AddDriverScanner("", cardKeys);
    const fw::test::JournalWatch journal;
    const auto shown = run.Run([&](const Shown& s) {
      if (s.kind == Kind::kMessage) c.atQuestion(run);
      AnswerOk(s);
    });
    if (held != INVALID_HANDLE_VALUE) {
      ::CloseHandle(held);
      held = INVALID_HANDLE_VALUE;
      EXPECT_EQ(ReadText(image), "old firmware") << what << ": the old card file stays whole";
    }
    ::RemoveDirectoryW(image.c_str());
    EXPECT_EQ(KindsBesidesWait(shown), (std::vector<Kind>{Kind::kLanguage, Kind::kMessage, Kind::kMessageBox}))
        << what << " " << Sequence(shown);
    if (shown.empty()) continue;
    EXPECT_EQ(shown.back().caption, kCaption) << what;
    EXPECT_EQ(shown.back().text, CatalogueText(run.InfoIni(), L"MSG12")) << what;
    EXPECT_TRUE(shown.back().hasIcon) << what;
    EXPECT_EQ(run.PrepareUpdateSent(), c.prepareSent) << what;
    for (const std::wstring& name : run.NewCardFiles())
      EXPECT_EQ(name.find(L".~fw"), std::wstring::npos) << what << ": partial copy left: " << Narrow(name);
    std::vector<std::string> parts = c.journal;
    parts.insert(parts.begin(), "\tmode=guided\tpath=driver\t");
    EXPECT_TRUE(journal.HasLineWith(parts)) << what << ": " << journal.Added();
  }
}

TEST(GuidedUpdate, TwoScannersOnlyTheFirstReadyOneIsUpdated) {
  // The model list comes first in the inventory: the scanner in storage mode is updated, the
  // one behind its driver is left alone.
  GuidedRun run(L"two-scanners");
  run.AddStorageScanner();
  run.AddDriverScanner();
  const auto shown = run.Run(AnswerOk);
  ASSERT_EQ(KindsBesidesWait(shown), (std::vector<Kind>{Kind::kLanguage, Kind::kMessageBox})) << Sequence(shown);
  EXPECT_EQ(shown.back().text, CatalogueText(run.InfoIni(), L"MSG13"));
  EXPECT_NE(run.Requests().find("c6 len=4"), std::string::npos);
  EXPECT_FALSE(run.PrepareUpdateSent());
  EXPECT_TRUE(run.NewCardFiles().empty());
}

}  // namespace

// --- Keyboard and screen reader ------------------------------------------------------------

// Every visible control of a window of the run has a name and a role for an accessibility client
// (the message window's icon is a picture beside its text); the wait window's bar reads as a
// progress bar with a percentage, the language list as a list of the languages.
void ExpectReadable(const Shown& s) {
  const fw_e2e::ScopedComApartment com;
  for (const fw_e2e::AccessibleReading& reading : fw_e2e::ReadVisibleControls(s.handle)) {
    const bool icon =
        reading.className == L"Static" && (::GetWindowLongPtrW(reading.window, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
    EXPECT_NE(reading.role, 0) << s.Describe() << " control " << reading.controlId;
    EXPECT_TRUE(icon || !reading.name.empty()) << s.Describe() << " control " << reading.controlId;
    if (reading.controlId == kIdProgress) {
      EXPECT_EQ(reading.role, ROLE_SYSTEM_PROGRESSBAR) << s.Describe();
      EXPECT_EQ(reading.value.empty() ? L'?' : reading.value.back(), L'%') << s.Describe();
    }
    if (s.kind == Kind::kLanguage && reading.controlId == kIdList) {
      EXPECT_EQ(reading.role, ROLE_SYSTEM_LIST);
      EXPECT_EQ(reading.rows.size(), 11u);
    }
    if (reading.controlId == kIdMsgText) {
      EXPECT_EQ(reading.name, s.text) << s.Describe();
    }
  }
}

// Presses `keys` once the window is in the foreground, as a keyboard-only user would.
void PressWhenForeground(const Shown& s, const std::vector<WORD>& keys) {
  fw_e2e::PollUntil([&] { return ::GetForegroundWindow() == s.handle; }, 10000, 20);
  EXPECT_EQ(::GetForegroundWindow(), s.handle) << s.Describe();
  for (WORD key : keys) {
    fw_e2e::TypeKey(key);
    fw_e2e::WaitUntilInputHandled(s.handle, 10000);  // each key handled before the next
  }
}

// Enter through every notice and box; Space ticks "Confirmed" after Enter was refused.
void AnswerByKeyboard(const Shown& s) {
  if (s.kind == Kind::kWait || s.kind == Kind::kOther || s.kind == Kind::kGone) return;
  ExpectReadable(s);
  if (s.kind == Kind::kMessage && s.confirmVisible)
    PressWhenForeground(s, {VK_RETURN, VK_SPACE, VK_RETURN});
  else
    PressWhenForeground(s, {VK_RETURN});
}

// The language list's rows, top to bottom, as catalogue sections.
const wchar_t* const kLanguageSections[] = {L"1033", L"1041", L"1036", L"1031", L"1040", L"3082",
                                            L"1043", L"2070", L"2068", L"1053", L"1030"};

// The language window answered by the keyboard: Down to the row of `language`, then Enter.
void ChooseLanguageByKeyboard(const Shown& s, size_t language) {
  ExpectReadable(s);
  std::vector<WORD> keys(language, WORD(VK_DOWN));
  keys.push_back(VK_RETURN);
  PressWhenForeground(s, keys);
}

// Both paths in each of the eleven languages, each language chosen with the arrows: every
// window of the run is read as a screen reader reads it and answered with keys alone.
TEST(GuidedUpdate, KeyboardOnlyBothPathsInEveryLanguageReadableToAScreenReader) {
  for (size_t language = 0; language < std::size(kLanguageSections); ++language) {
    const std::wstring section = kLanguageSections[language];
    SCOPED_TRACE(Narrow(section));
    // The wait window is read where it stays up: on the driver path (the card is polled for
    // seconds) and in the English storage run (a busy scanner). A storage run that ends at once
    // closes it while it is being read.
    auto answer = [language](const Shown& s, bool readWait) {
      if (s.kind == Kind::kLanguage) return ChooseLanguageByKeyboard(s, language);
      if (s.kind == Kind::kWait && readWait) ExpectReadable(s);
      AnswerByKeyboard(s);
    };
    {
      GuidedRun run(L"keyboard-storage-" + section);
      // The English run holds the scanner busy, so that its wait window is seen and read too.
      run.AddStorageScanner(language == 0 ? "busy_before_chunk=3,3,3,3,3,3,3,3,3,3,3\r\n" : "");
      const auto shown = run.Run([&](const Shown& s) { answer(s, language == 0); });
      if (language == 0) {
        ASSERT_EQ(Kinds(shown), (std::vector<Kind>{Kind::kLanguage, Kind::kWait, Kind::kMessageBox}))
            << Sequence(shown);
      }
      ASSERT_EQ(KindsBesidesWait(shown), (std::vector<Kind>{Kind::kLanguage, Kind::kMessageBox})) << Sequence(shown);
      EXPECT_EQ(shown.back().text, CatalogueText(run.InfoIni(), L"MSG13", section));
      EXPECT_EQ(run.ExitCode(), 0u);
    }
    GuidedRun run(L"keyboard-driver-" + section);
    run.SetModelList(kModelListWithoutKx310);
    run.AddDriverScanner();
    const auto shown = run.Run([&](const Shown& s) { answer(s, true); });
    ASSERT_EQ(Kinds(shown), (std::vector<Kind>{Kind::kLanguage, Kind::kMessage, Kind::kWait, Kind::kMessage,
                                               Kind::kMessage, Kind::kMessage}))
        << Sequence(shown);
    const wchar_t* notices[] = {L"MSG7", L"MSG9", L"MSG10", L"MSG11"};
    const size_t at[] = {1, 3, 4, 5};
    for (size_t i = 0; i < std::size(notices); ++i)
      EXPECT_EQ(shown[at[i]].text, CatalogueText(run.InfoIni(), notices[i], section)) << Narrow(notices[i]);
    EXPECT_EQ(run.ExitCode(), 0u);
    EXPECT_TRUE(run.PrepareUpdateSent());
    EXPECT_EQ(run.NewCardFiles(), (std::vector<std::wstring>{kImageName, L"exe.ico"}));
  }
}

TEST(GuidedUpdate, EscapeAtEachQuestionEndsTheRunWithoutAnUpdate) {
  {
    GuidedRun run(L"keyboard-escape-language");
    run.AddDriverScanner();
    const auto shown = run.Run([](const Shown& s) {
      if (s.kind == Kind::kLanguage) PressWhenForeground(s, {VK_ESCAPE});
    });
    EXPECT_EQ(Kinds(shown), (std::vector<Kind>{Kind::kLanguage})) << Sequence(shown);
    EXPECT_FALSE(run.PrepareUpdateSent());
  }
  GuidedRun run(L"keyboard-escape-question");
  run.SetModelList(kModelListWithoutKx310);
  run.AddDriverScanner();
  const auto shown = run.Run([](const Shown& s) {
    if (s.kind == Kind::kMessage)
      PressWhenForeground(s, {VK_ESCAPE});
    else
      AnswerByKeyboard(s);
  });
  ASSERT_EQ(Kinds(shown), (std::vector<Kind>{Kind::kLanguage, Kind::kMessage})) << Sequence(shown);
  EXPECT_EQ(shown[1].text, CatalogueText(run.InfoIni(), L"MSG7"));
  EXPECT_FALSE(run.PrepareUpdateSent());
  EXPECT_TRUE(run.NewCardFiles().empty());
}

TEST(GuidedUpdate, EveryOtherNoticeIsReadableAndEndsWithEnter) {
  struct Case {
    const wchar_t* name;
    const wchar_t* key;  // the last window's text
    std::function<void(GuidedRun&)> world;
  };
  const Case cases[] = {
      {L"keyboard-msg5", L"MSG5",
       [](GuidedRun& run) {
         run.SetModelList("[scanner]\r\nitem0 = Quorvel Inc., Quorvel KX-310\r\n[attribute]\r\nUpdateMode = 1\r\n");
       }},
      {L"keyboard-msg6", L"MSG6", [](GuidedRun& run) { run.RemoveModelList(); }},
      {L"keyboard-msg12", L"MSG12", [](GuidedRun& run) { run.AddStorageScanner("fault=write,2,command\r\n"); }},
      {L"keyboard-msg8", L"MSG8",
       [](GuidedRun& run) {
         run.SetModelList(kModelListWithoutKx310);
         run.AddDriverScanner("battery=0,1,2\r\n");
       }},
  };
  for (const Case& c : cases) {
    GuidedRun run(c.name);
    c.world(run);
    const auto shown = run.Run(AnswerByKeyboard);
    ASSERT_FALSE(shown.empty()) << Narrow(c.name);
    EXPECT_EQ(shown.back().text, CatalogueText(run.InfoIni(), c.key)) << Narrow(c.name) << " " << Sequence(shown);
    EXPECT_EQ(run.ExitCode(), 0u) << Narrow(c.name);
  }
}
