// Every catalogue text of every language fits the control that shows it, measured with the
// font the window really uses (DrawTextW with DT_CALCRECT) against the control's size, at 96, 120
// and 144 DPI. Wine reads the DPI once per process, so the measuring runs in a child process of
// this binary per DPI, started after the prefix's LogPixels setting was changed.
//
// The DPI runs change a setting of the whole Wine session, so they run only in their own CTest
// entry (FW_TEXT_FIT=1, which holds the display lock); elsewhere the test reports itself skipped.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "dialog_driver.h"
#include "test_paths.h"
#include "ui/msg_layout.h"
#include "ui/resources/resource.h"
#include "win/handles.h"

namespace {

struct TextArea {
  const wchar_t* key;
  int width, height;  // pixels at 96 DPI
};
// The messages of the guided run and their text areas.
constexpr TextArea kMessages[] = {{L"MSG5", 430, 120}, {L"MSG6", 430, 150},  {L"MSG7", 320, 40},  {L"MSG8", 420, 80},
                                  {L"MSG9", 380, 160}, {L"MSG10", 350, 150}, {L"MSG11", 350, 110}};
constexpr std::uint16_t kSections[] = {1033, 1041, 1036, 1031, 1040, 3082, 1043, 2070, 2068, 1053, 1030};
// The English texts are given, as are all text areas: the one English text that does not fit
// its area is reported here, not failed (it cannot be shortened); any other overflow fails.
struct FixedOverflow {
  std::uint16_t section;
  const wchar_t* key;
};
constexpr FixedOverflow kGivenOverflows[] = {{1033, L"MSG8"}};

bool IsGivenOverflow(std::uint16_t section, const wchar_t* key) {
  for (const FixedOverflow& given : kGivenOverflows)
    if (given.section == section && std::wstring(given.key) == key) return true;
  return false;
}

constexpr int kButtonWidth = 85, kButtonHeight = 25, kCheckWidth = 200;

INT_PTR CALLBACK NoDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A template's window, made modeless just to read its font and control sizes.
class TemplateWindow {
 public:
  explicit TemplateWindow(int id)
      : m_hWnd(::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), nullptr, NoDialogProc, 0)) {}
  ~TemplateWindow() {
    if (m_hWnd) ::DestroyWindow(m_hWnd);
  }
  HWND Get() const { return m_hWnd; }
  HFONT Font() const { return reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)); }

 private:
  HWND m_hWnd;
};

// Text extent in `font`: wrapped within `width` when it is given, else on one line.
SIZE Measure(HFONT font, const std::wstring& text, int width) {
  fw::WindowDc dc(nullptr);
  fw::SelectionScope selected(dc.Get(), font);
  RECT rect{0, 0, width > 0 ? width : 0, 0};
  const UINT flags = DT_CALCRECT | DT_LEFT | DT_EXPANDTABS | (width > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  ::DrawTextW(dc.Get(), text.c_str(), int(text.size()), &rect, flags);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

std::wstring WithoutTrailingLineFeeds(std::wstring text) {
  while (!text.empty() && text.back() == L'\n') text.pop_back();
  return text;
}

std::string Utf8(const std::wstring& text) {
  std::string out(::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr),
                  '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), int(out.size()), nullptr, nullptr);
  return out;
}

// The child's measuring: one line per overflow, "LCID KEY: N px too wide|high".
std::vector<std::string> MeasureAllSections() {
  std::vector<std::string> overflows;
  const int dpi = ::GetDeviceCaps(fw::WindowDc(nullptr).Get(), LOGPIXELSY);
  auto s = [dpi](int value) { return fw::ScaleForDpi(value, dpi); };

  TemplateWindow message(IDD_MSG_DIALOG), wait(IDD_WAIT_DIALOG);
  if (!message.Get() || !wait.Get()) return {"templates could not be created"};
  const HFONT messageFont = message.Font();
  const HFONT waitFont = wait.Font();
  const RECT waitLine = fw::test::ControlRect(wait.Get(), IDC_STATUS_TEXT);
  // A push button keeps its frame and a little air on each side; a check box its box and gap.
  const int buttonText = s(kButtonWidth) - 2 * (::GetSystemMetrics(SM_CXEDGE) + 2);
  const int checkText = s(kCheckWidth) - (::GetSystemMetrics(SM_CXMENUCHECK) + 4);
  std::printf("text fit at %d DPI: button text %d px, check box text %d px, wait line %ld px\n", dpi, buttonText,
              checkText, waitLine.right - waitLine.left);

  fw::g_strInfoIniPath = fw::test::SampleDataFolder() + L"\\info.ini";
  for (std::uint16_t section : kSections) {
    fw::SetCatalogueSection(section);
    auto report = [&](const wchar_t* key, const char* what, int overflow) {
      if (overflow <= 0) return;
      if (IsGivenOverflow(section, key)) {
        std::printf("given text, not ours to shorten: %u %s %d px too %s\n", unsigned(section), Utf8(key).c_str(),
                    overflow, what);
        return;
      }
      overflows.push_back(std::to_string(section) + " " + Utf8(key) + ": " + std::to_string(overflow) + " px too " +
                          what);
    };
    for (const TextArea& area : kMessages) {
      const std::wstring text = fw::GetCatalogueText(area.key);
      const SIZE size = Measure(messageFont, text, s(area.width));
      report(area.key, "high", size.cy - s(area.height));
      report(area.key, "wide", size.cx - s(area.width));  // a word longer than the line
    }
    for (const wchar_t* key : {L"IDS6", L"IDS7"}) {
      const SIZE size = Measure(messageFont, fw::GetCatalogueText(key), 0);
      report(key, "wide", size.cx - buttonText);
      report(key, "high", size.cy - s(kButtonHeight));
    }
    report(L"IDS36", "wide",
           Measure(messageFont, WithoutTrailingLineFeeds(fw::GetCatalogueText(L"IDS36")), 0).cx - checkText);
    const SIZE line = Measure(waitFont, fw::GetCatalogueText(L"IDS5"), 0);
    report(L"IDS5", "wide", line.cx - (waitLine.right - waitLine.left));
    report(L"IDS5", "high", line.cy - (waitLine.bottom - waitLine.top));
  }
  return overflows;
}

bool SetDpi(DWORD dpi) {
  bool ok = true;
  for (auto [root, path] :
       {std::pair{HKEY_CURRENT_USER, L"Control Panel\\Desktop"},
        std::pair{HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts"}}) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
      ok = false;
      continue;
    }
    ok = ::RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi)) ==
             ERROR_SUCCESS &&
         ok;
    ::RegCloseKey(key);
  }
  return ok;
}

TEST(TextFitAtThisDpi, EveryCatalogueTextFitsItsControl) {
  const std::wstring expectedDpi = fw::test::EnvironmentValue(L"FW_TEXT_FIT_CHILD");
  if (expectedDpi.empty()) GTEST_SKIP() << "run by TextFit per DPI";
  // Had the setting not reached this process, every run would measure at 96 DPI and pass.
  ASSERT_EQ(::GetDeviceCaps(fw::WindowDc(nullptr).Get(), LOGPIXELSY), std::stoi(expectedDpi));
  for (const std::string& overflow : MeasureAllSections()) ADD_FAILURE() << overflow;
}

TEST(TextFit, EveryCatalogueTextFitsAt96_120And144Dpi) {
  if (fw::test::EnvironmentValue(L"FW_TEXT_FIT") != L"1") GTEST_SKIP() << "runs in its own CTest entry (text_fit)";
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  for (DWORD dpi : {96u, 120u, 144u}) {
    ASSERT_TRUE(SetDpi(dpi));
    ::SetEnvironmentVariableW(L"FW_TEXT_FIT_CHILD", std::to_wstring(dpi).c_str());  // the DPI it must measure at
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --gtest_filter=TextFitAtThisDpi.*";
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(
        ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process));
    fw::KernelHandle processHandle(process.hProcess), threadHandle(process.hThread);
    const bool ended = ::WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0;  // watchdog
    if (!ended) ::TerminateProcess(process.hProcess, 3);
    DWORD exitCode = 1;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_TRUE(ended) << dpi << " DPI";
    EXPECT_EQ(exitCode, 0u) << "texts overflow, or the child measured another DPI, at " << dpi
                            << " DPI (see the child's output above)";
  }
  SetDpi(96);
  ::SetEnvironmentVariableW(L"FW_TEXT_FIT_CHILD", nullptr);
}

}  // namespace
