// Drives sample_dialog_app.exe through the harness: one process, a message box, then one
// dialog per way of ending it. Process starts are slow under an emulated Wine, so the
// rounds share a run.
#include "controls.h"
#include "dialog_actions.h"
#include "message_box.h"
#include "png_decoder.h"
#include "png_writer.h"
#include "process.h"
#include "sample_dialog_app.h"
#include "screenshot.h"
#include "test_support.h"
#include "window_finder.h"
#include "window_info.h"
#include "window_settle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace fw_e2e;
using fw_e2e_test::kWaitMs;

namespace {

struct ExpectedControl {
  int id;
  const wchar_t* className;
  const wchar_t* text;
};

// In template (tab) order.
const ExpectedControl kSampleControls[] = {
    {sample_app::kListBoxId, L"ListBox", L""},
    {sample_app::kCheckBoxId, L"Button", L"Keep settings"},
    {IDOK, L"Button", L"OK"},
    {IDCANCEL, L"Button", L"Cancel"},
    {sample_app::kNoteId, L"Static", sample_app::kNoteText},
};

// Must match the caption wWinMain builds, with rounds counted from 1.
std::wstring DialogCaption(int round) { return sample_app::kCaptionPrefix + std::to_wstring(round); }

// Message boxes and template dialogs share the class #32770, so the caption tells the program's
// windows apart. The process id keeps out equal windows of other programs. Callers check the
// result for null.
HWND WaitForTopLevel(DWORD pid, const std::wstring& caption) {
  WindowQuery query;
  query.processIds = {pid};
  query.captionEquals = caption;
  query.className = L"#32770";
  return WaitForWindow(query, kWaitMs);
}

// Why a window did not come: the program may have ended.
std::string ProgramState(const Process& app) {
  if (auto code = app.ExitCode()) return "the program ended with exit code " + std::to_string(*code);
  return "the program is still running";
}

// Prints how long each stage took. A lap runs from the previous Lap call, or from construction for
// the first one.
class Stopwatch {
 public:
  void Lap(const char* what) {
    const ULONGLONG now = GetTickCount64();
    std::printf("[timing] %-40s %6llu ms\n", what, now - last_);
    // Flushed at once, so the timings so far are visible even if the test is killed later.
    std::fflush(stdout);
    last_ = now;
  }

 private:
  ULONGLONG last_ = GetTickCount64();
};

// Compares the controls one by one with kSampleControls, so their order matters as well. A wrong
// count stops at once, because the code below indexes both lists together.
void ExpectSampleControls(const WindowInfo& info) {
  ASSERT_EQ(info.controls.size(), std::size(kSampleControls));
  for (size_t i = 0; i < info.controls.size(); ++i) {
    const ControlInfo& control = info.controls[i];
    SCOPED_TRACE(testing::Message() << "control " << kSampleControls[i].id);
    EXPECT_EQ(control.id, kSampleControls[i].id);
    EXPECT_EQ(control.className, kSampleControls[i].className);
    EXPECT_EQ(control.text, kSampleControls[i].text);
    EXPECT_TRUE(control.visible);
    EXPECT_TRUE(control.enabled);
    EXPECT_GT(RectWidth(control.rect), 0);
    EXPECT_GT(RectHeight(control.rect), 0);
    // Inside the client area: the rectangles are relative to it, not to the screen.
    EXPECT_GE(control.rect.left, 0);
    EXPECT_GE(control.rect.top, 0);
    EXPECT_LE(control.rect.right, info.clientRect.right);
    EXPECT_LE(control.rect.bottom, info.clientRect.bottom);
  }
  // Index 2 is OK and index 1 the check box, as in kSampleControls. The mask leaves just the
  // button type, without flags such as WS_TABSTOP.
  EXPECT_EQ(info.controls[2].style & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));
  EXPECT_EQ(info.controls[1].style & BS_TYPEMASK, static_cast<DWORD>(BS_AUTOCHECKBOX));
}

// The template's geometry seen in pixels: shared margins and sizes map to equal pixels.
void ExpectSampleLayout(const WindowInfo& info) {
  // FindControl's results are used unchecked, so call this only after ExpectSampleControls has
  // passed.
  const RECT list = FindControl(info, sample_app::kListBoxId)->rect;
  const RECT check = FindControl(info, sample_app::kCheckBoxId)->rect;
  const RECT ok = FindControl(info, IDOK)->rect;
  const RECT cancel = FindControl(info, IDCANCEL)->rect;
  // List and check box both start at x = 7, list and OK at y = 7, and the two buttons share x =
  // 135 and the size 58 by 14.
  EXPECT_EQ(list.left, check.left);
  EXPECT_EQ(list.top, ok.top);
  EXPECT_EQ(ok.left, cancel.left);
  EXPECT_EQ(RectWidth(ok), RectWidth(cancel));
  EXPECT_EQ(RectHeight(ok), RectHeight(cancel));
  // In dialog units the list ends at 57 and the check box starts at 62; OK ends at 21 and Cancel
  // starts at 24; the list ends at 127 and OK starts at 135.
  EXPECT_GT(check.top, list.bottom);
  EXPECT_GT(cancel.top, ok.bottom);
  EXPECT_GT(ok.left, list.right);
  EXPECT_GT(RectWidth(info.windowRect), RectWidth(info.clientRect));
  EXPECT_GT(RectHeight(info.windowRect), RectHeight(info.clientRect));
}

Rgb SystemColour(int index) {
  const COLORREF colour = GetSysColor(index);
  return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

// The picture is the whole window: its size, the dialog's face in the empty lower-left
// corner of the client area, and a caption bar that is not face-coloured above it.
void ExpectWholeWindowPicture(const Image& image, const WindowInfo& info) {
  // The sizes must agree first, as the pixel positions below are worked out from the window's
  // rectangles.
  ASSERT_EQ(image.width, RectWidth(info.windowRect));
  ASSERT_EQ(image.height, RectHeight(info.windowRect));
  // The picture starts at the window's corner, so subtracting that corner turns the client area's
  // screen position into picture coordinates. clientTop is thus the height of frame and caption
  // together.
  const int clientLeft = info.clientOrigin.x - info.windowRect.left;
  const int clientTop = info.clientOrigin.y - info.windowRect.top;
  ASSERT_GT(clientTop, 10) << "no room for a caption above the client area";
  const Rgb face = SystemColour(COLOR_BTNFACE);
  // 8 pixels in from the left and bottom edges of the client area, where the template places no
  // control.
  EXPECT_EQ(image.At(clientLeft + 8, clientTop + info.clientRect.bottom - 8), face);
  const Rgb caption = image.At(image.width / 2, clientTop / 2);
  EXPECT_NE(caption, face);
  // Collects the distinct colours, packed as 0xRRGGBB. A picture of one flat colour would give a
  // single entry.
  std::set<uint32_t> colours;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const Rgb p = image.At(x, y);
      colours.insert((p.r << 16) | (p.g << 8) | p.b);
    }
  EXPECT_GE(colours.size(), 4u) << "a blank picture";
}

// Checks the header before decoding, so a wrong size is reported even when the pixels cannot be
// read.
void ExpectValidPngOfWindow(const std::wstring& path, const WindowInfo& info) {
  const auto bytes = fw_e2e_test::ReadWholeFile(path);
  const auto header = fw_e2e_test::ReadPngHeader(bytes);
  ASSERT_TRUE(header) << "not a well-formed PNG";
  EXPECT_EQ(header->width, static_cast<uint32_t>(RectWidth(info.windowRect)));
  EXPECT_EQ(header->height, static_cast<uint32_t>(RectHeight(info.windowRect)));
  const auto image = fw_e2e_test::DecodePng(bytes);
  ASSERT_TRUE(image) << "PNG cannot be decoded";
  ExpectWholeWindowPicture(*image, info);
}

// Expects the text that the test passes with --message, and the icon and single button that follow
// from the flags the program gives MessageBoxW.
void CheckMessageBox(const Process& app, HWND box) {
  auto read = ReadMessageBox(box);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->caption, sample_app::kMessageCaption);
  EXPECT_EQ(read->text, L"Ready to test");
  EXPECT_TRUE(read->hasIcon);
  ASSERT_EQ(read->buttons.size(), 1u);
  EXPECT_EQ(read->buttons[0].id, IDOK);
  EXPECT_EQ(read->buttons[0].text, L"OK");
  // Searching by process must find this same box and no second one.
  const auto listed = ListMessageBoxes({app.Id()});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].handle, box);
}

// Checks the dialog of round 1 in its initial state, takes two pictures and only then changes it.
// The check mark and selection it leaves behind are what the test later expects in the log's first
// line.
void CheckFirstDialog(const Process& app, HWND dialog, const std::wstring& folder) {
  auto info = DescribeWindow(dialog);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->caption, DialogCaption(1));
  EXPECT_EQ(info->className, L"#32770");
  EXPECT_EQ(info->processId, app.Id());
  EXPECT_EQ(info->style & (WS_CAPTION | WS_SYSMENU | WS_VISIBLE),
            static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_VISIBLE));
  EXPECT_FALSE(ReadMessageBox(dialog)) << "a dialog with a list box is no message box";
  ExpectSampleControls(*info);
  // An ASSERT in a helper returns only from that helper, and the layout check would dereference
  // controls that may be missing.
  if (testing::Test::HasFatalFailure()) return;
  ExpectSampleLayout(*info);

  HWND list = FindControl(*info, sample_app::kListBoxId)->handle;
  auto contents = ReadListBox(list);
  ASSERT_TRUE(contents);
  ASSERT_EQ(contents->items.size(), std::size(sample_app::kItems));
  for (size_t i = 0; i < contents->items.size(); ++i) {
    EXPECT_EQ(contents->items[i].text, sample_app::kItems[i]);
    // The item data must arrive with its text, which shows that both were read from the same row.
    EXPECT_EQ(contents->items[i].data, sample_app::kItemData[i]);
  }
  // Nothing is selected until the end of this function, so this must come before
  // SelectListBoxItem.
  EXPECT_EQ(contents->selection, LB_ERR);
  HWND check = FindControl(*info, sample_app::kCheckBoxId)->handle;
  EXPECT_EQ(ButtonCheckState(check), BST_UNCHECKED);

  const std::wstring png = folder + L"\\sample-dialog.png";
  ASSERT_TRUE(SaveWindowScreenshot(dialog, png));
  ExpectValidPngOfWindow(png, *info);

  // The same picture through the command-line tool.
  const std::wstring toolPng = folder + L"\\fwshot.png";
  // The process id is passed along with the title, so a dialog with the same caption in another
  // program is not taken.
  auto shot =
      Process::Start(JoinCommandLine({fw_e2e_test::SiblingProgram(L"fwshot.exe"), L"--out", toolPng, L"--title",
                                      DialogCaption(1), L"--pid", std::to_wstring(app.Id()), L"--timeout", L"60"}));
  ASSERT_TRUE(shot);
  // ExitCode() is empty while the tool runs, and its picture can be read only once it is finished.
  ASSERT_TRUE(shot->WaitForExit(kWaitMs));
  EXPECT_EQ(shot->ExitCode(), 0u);
  ExpectValidPngOfWindow(toolPng, *info);

  ASSERT_TRUE(SetCheckByClick(dialog, sample_app::kCheckBoxId, true, kWaitMs));
  // Three items have the indexes 0 to 2, so 3 is the first one that must be refused. The selection
  // read back below is 2.
  EXPECT_FALSE(SelectListBoxItem(list, 3)) << "past the last item";
  EXPECT_TRUE(SelectListBoxItem(list, 2));
  contents = ReadListBox(list);
  ASSERT_TRUE(contents);
  EXPECT_EQ(contents->selection, 2);
}

// One way to end a dialog: act does it to the window and returns whether that worked, and ended is
// the code the program should log for it.
struct Ending {
  const char* name;
  std::function<bool(HWND)> act;
  int ended;
};

}  // namespace

// Runs the program once and follows it through the message box, the fully checked first dialog and
// one further round per entry of laterRounds. Each step waits for its window to go before looking
// for the next. The log and exit code are checked after the program has ended.
TEST(SampleDialogRun, ReadsDrivesAndEndsTheDialogEveryWay) {
  const std::wstring folder = fw_e2e_test::ArtifactFolder(L"sample-run");
  const std::wstring log = folder + L"\\rounds.log";
  // The order counts: entry 0 is played in round 2, and the last entry decides the program's exit
  // code.
  const std::vector<Ending> laterRounds = {
      {"Escape", PressEscape, sample_app::kEndedCancel},
      {"Enter", PressEnter, sample_app::kEndedOk},
      {"WM_CLOSE", [](HWND w) { return CloseWindowBy(w, CloseMethod::CloseMessage); }, sample_app::kEndedClose},
      {"SC_CLOSE", [](HWND w) { return CloseWindowBy(w, CloseMethod::SystemCommand); }, sample_app::kEndedClose},
      {"Cancel button", [](HWND w) { return ClickButton(w, IDCANCEL); }, sample_app::kEndedCancel},
  };
  // One round for the OK button and five for the entries above make 6.
  const int rounds = 1 + static_cast<int>(laterRounds.size());

  Stopwatch stopwatch;
  auto app = Process::Start(JoinCommandLine({fw_e2e_test::SiblingProgram(L"sample_dialog_app.exe"), L"--message",
                                             L"Ready to test", L"--rounds", std::to_wstring(rounds), L"--log", log}));
  ASSERT_TRUE(app) << "cannot start sample_dialog_app.exe";
  // Wine's CreateProcess returns once the new process has initialised.
  stopwatch.Lap("CreateProcess");

  HWND box = WaitForTopLevel(app->Id(), sample_app::kMessageCaption);
  ASSERT_NE(box, nullptr) << "no message box; is there a display? " << ProgramState(*app);
  stopwatch.Lap("to message box shown");
  // A window can exist before its contents are drawn, and a picture copied from the screen would
  // then be incomplete.
  ASSERT_TRUE(WaitUntilPainted(box, 200, kWaitMs));
  stopwatch.Lap("message box painted");
  CheckMessageBox(*app, box);
  // The result is not asserted, so a failed picture here does not fail the test.
  SaveWindowScreenshot(box, folder + L"\\message-box.png");
  ASSERT_TRUE(PressEnter(box));
  ASSERT_TRUE(WaitForWindowGone(box, kWaitMs));
  stopwatch.Lap("Enter to message box gone");

  HWND dialog = WaitForTopLevel(app->Id(), DialogCaption(1));
  ASSERT_NE(dialog, nullptr) << ProgramState(*app);
  stopwatch.Lap("to dialog 1");
  ASSERT_TRUE(WaitUntilPainted(dialog, 200, kWaitMs));
  stopwatch.Lap("dialog 1 painted");
  CheckFirstDialog(*app, dialog, folder);
  // Stops here when CheckFirstDialog gave up early, since its ASSERTs do not end this test by
  // themselves.
  if (HasFatalFailure()) return;
  stopwatch.Lap("dialog 1 read, shot twice, set");
  ASSERT_TRUE(ClickButton(dialog, IDOK));
  ASSERT_TRUE(WaitForWindowGone(dialog, kWaitMs));
  stopwatch.Lap("OK to dialog 1 gone");

  // ended=1 is kEndedOk; the other two values are the state CheckFirstDialog left.
  std::string expectedLog = "round 1: ended=1 checked=1 selection=2\n";
  for (size_t i = 0; i < laterRounds.size(); ++i) {
    const int round = static_cast<int>(i) + 2;
    SCOPED_TRACE(laterRounds[i].name);
    HWND next = WaitForTopLevel(app->Id(), DialogCaption(round));
    ASSERT_NE(next, nullptr) << ProgramState(*app);
    ASSERT_TRUE(laterRounds[i].act(next));
    ASSERT_TRUE(WaitForWindowGone(next, kWaitMs));
    // Every round opens a new dialog, so the check mark and selection of round 1 do not carry
    // over.
    expectedLog += "round " + std::to_string(round) + ": ended=" + std::to_string(laterRounds[i].ended) +
                   " checked=0 selection=-1\n";
  }
  stopwatch.Lap("later rounds");

  ASSERT_TRUE(app->WaitForExit(kWaitMs));
  // The last entry cancels with nothing checked or selected: 2 | 0 | ((-1 + 1) << 4) = 2.
  EXPECT_EQ(app->ExitCode(), static_cast<DWORD>(sample_app::PackOutcome(laterRounds.back().ended, false, -1)));
  // Compared as a whole, so a missing, extra or reordered round fails too.
  EXPECT_EQ(fw_e2e_test::ReadTextFile(log), expectedLog);
}
