// The dialog templates and icons linked into the program, read back through the real dialog
// manager: every control's id, class, text, place, size and initial state.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "dialog_driver.h"
#include "ui/resources/resource.h"

namespace {

struct ControlRow {
  int id;
  const wchar_t* className;
  const wchar_t* text;  // null: not compared
  int x, y, cx, cy;
  bool visible, enabled;
  DWORD requiredStyle;  // bits that must be set (the low word for buttons is an exact kind)
};

struct TemplateRow {
  int templateId;
  const wchar_t* caption;
  const wchar_t* fontFace;
  int cx, cy;
  bool systemMenu, appWindow;
  std::vector<ControlRow> controls;
};

INT_PTR CALLBACK PassiveProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

const std::vector<TemplateRow>& Templates() {
  static const std::vector<TemplateRow> rows = {
      {IDD_KX_FW_DIALOG,
       L"Quorvel Firmware Update Tool",
       L"Microsoft Sans Serif",
       483,
       275,
       true,
       true,
       {{IDC_LIST, L"SysListView32", nullptr, 7, 7, 469, 234, true, true, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER},
        {IDC_UPDATE_FW, L"Button", L"Update FW", 7, 244, 118, 24, true, false, BS_PUSHBUTTON},
        {IDOK, L"Button", L"QUIT", 358, 244, 118, 24, true, true, BS_DEFPUSHBUTTON},
        {IDCANCEL, L"Button", L"Cancel", 220, 254, 50, 14, false, true, BS_PUSHBUTTON},
        {IDC_STATUS_TEXT, L"Static", L"Loading...", 135, 260, 64, 8, false, true, SS_LEFT}}},
      {IDD_SIMPLE_DIALOG,
       L"Device List",
       L"MS Shell Dlg",
       169,
       214,
       true,
       false,
       {{IDC_LIST, L"ListBox", nullptr, 7, 7, 155, 130, true, true,
         LBS_OWNERDRAWVARIABLE | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
        {IDC_REFRESH, L"Button", L"Refresh", 7, 142, 155, 20, true, true, BS_PUSHBUTTON},
        {IDC_UPDATE_FW, L"Button", L"Update FW", 7, 164, 155, 20, true, true, BS_PUSHBUTTON},
        {IDOK, L"Button", L"Quit", 7, 186, 155, 20, true, true, BS_DEFPUSHBUTTON},
        {IDCANCEL, L"Button", L"Cancel", 7, 7, 155, 14, false, true, BS_PUSHBUTTON}}},
      {IDD_MSG_DIALOG,
       L"Dialog",
       L"MS Shell Dlg",
       302,
       162,
       true,
       false,
       {{IDOK, L"Button", L"OK", 191, 141, 50, 14, true, true, BS_DEFPUSHBUTTON},
        {IDCANCEL, L"Button", L"Cancel", 245, 141, 50, 14, true, true, BS_PUSHBUTTON},
        {IDC_MSG_ICON, L"Static", nullptr, 7, 26, 20, 20, true, true, SS_ICON},
        {IDC_MSG_TEXT, L"Static", L"Static", 34, 26, 261, 98, true, true, SS_LEFT},
        {IDC_CONFIRMED, L"Button", L"Confirmed", 7, 145, 184, 10, false, true, BS_AUTOCHECKBOX}}},
      {IDD_WAIT_DIALOG,
       L"Dialog",
       L"MS Shell Dlg",
       196,
       42,
       false,
       false,
       {{IDOK, L"Button", L"OK", 83, 7, 50, 14, false, true, BS_DEFPUSHBUTTON},
        {IDCANCEL, L"Button", L"Cancel", 139, 7, 50, 14, false, true, BS_PUSHBUTTON},
        // The progress control draws its own frame and drops the border style it was created with.
        {IDC_PROGRESS, L"msctls_progress32", nullptr, 7, 21, 182, 14, true, true, 0},
        {IDC_STATUS_TEXT, L"Static", L"Plwase, wait...", 7, 7, 182, 8, true, true, SS_LEFT}}},
      {IDD_SELLANG_DIALOG,
       L"Select Language",
       L"MS Shell Dlg",
       141,
       170,
       true,
       false,
       {{IDC_LIST, L"ListBox", nullptr, 7, 7, 127, 133, true, true,
         LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
        {IDOK, L"Button", L"OK", 84, 149, 50, 14, true, true, BS_DEFPUSHBUTTON},
        {IDCANCEL, L"Button", L"Cancel", 7, 149, 50, 14, false, true, BS_PUSHBUTTON}}},
  };
  return rows;
}

std::wstring ClassOf(HWND hWnd) {
  wchar_t name[64] = {};
  ::GetClassNameW(hWnd, name, 64);
  return name;
}

TEST(Templates, ControlsAsDesigned) {
  for (const TemplateRow& row : Templates()) {
    SCOPED_TRACE(row.templateId);
    HWND dialog =
        ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(row.templateId), nullptr, PassiveProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(fw::test::WindowText(dialog), row.caption);
    const LONG style = ::GetWindowLongW(dialog, GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_EQ((style & WS_CAPTION) == WS_CAPTION, true);
    EXPECT_EQ((style & WS_SYSMENU) != 0, row.systemMenu);
    EXPECT_EQ((::GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0, row.appWindow);
    EXPECT_TRUE(::GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);

    RECT client{};
    ::GetClientRect(dialog, &client);
    const RECT expectedClient = fw::test::DialogUnitsToPixels(dialog, 0, 0, row.cx, row.cy);
    EXPECT_EQ(client.right, expectedClient.right);
    EXPECT_EQ(client.bottom, expectedClient.bottom);

    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof(font), &font);
    EXPECT_STREQ(font.lfFaceName, row.fontFace);

    int childCount = 0;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) ++childCount;
    EXPECT_EQ(childCount, int(row.controls.size()));

    for (const ControlRow& control : row.controls) {
      SCOPED_TRACE(control.id);
      HWND item = ::GetDlgItem(dialog, control.id);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(ClassOf(item), control.className);
      if (control.text) EXPECT_EQ(fw::test::WindowText(item), control.text);
      const RECT expected = fw::test::DialogUnitsToPixels(dialog, control.x, control.y, control.cx, control.cy);
      const RECT actual = fw::test::ControlRect(dialog, control.id);
      EXPECT_EQ(actual.left, expected.left);
      EXPECT_EQ(actual.top, expected.top);
      const bool sizesItself = ClassOf(item) == L"Static" && (::GetWindowLongW(item, GWL_STYLE) & 0x1F) == SS_ICON;
      if (!sizesItself) {  // an icon static takes the size of its icon
        EXPECT_EQ(actual.right, expected.right);
        EXPECT_EQ(actual.bottom, expected.bottom);
      }
      const DWORD itemStyle = ::GetWindowLongW(item, GWL_STYLE);
      EXPECT_EQ((itemStyle & WS_VISIBLE) != 0, control.visible);
      EXPECT_EQ((itemStyle & WS_DISABLED) == 0, control.enabled);
      if (ClassOf(item) == L"Button" || ClassOf(item) == L"Static")
        EXPECT_EQ(itemStyle & 0x1F, control.requiredStyle) << "kind";
      else {
        // The dialog manager and some controls draw a border as an edge instead, and an empty list
        // hides its scroll bar, which clears WS_VSCROLL until the items need it.
        const DWORD exStyle = ::GetWindowLongW(item, GWL_EXSTYLE);
        const bool edged = exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE);
        const DWORD bordered = edged ? itemStyle | WS_BORDER : itemStyle;
        const DWORD required = control.requiredStyle & ~DWORD(WS_VSCROLL);
        EXPECT_EQ(bordered & required, required);
      }
      if (ClassOf(item) == L"ListBox") EXPECT_FALSE(itemStyle & LBS_SORT);
    }
    ::DestroyWindow(dialog);
  }
}

TEST(Templates, IconsOfTheProgram) {
  struct IconRow {
    int id, size;
  };
  const IconRow icons[] = {{IDR_MAINFRAME, 64},
                           {IDI_BATTERY_LOW, 48},
                           {IDI_BATTERY_HALF, 48},
                           {IDI_BATTERY_FULL, 48},
                           {IDI_MEMORY_CARD, 48}};
  for (const IconRow& row : icons) {
    HICON icon = static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(row.id), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE * 0));
    ASSERT_NE(icon, nullptr) << row.id;
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(icon, &info));
    BITMAP bitmap{};
    ::GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    EXPECT_EQ(bitmap.bmWidth, row.size) << row.id;
    EXPECT_EQ(bitmap.bmHeight, row.size) << row.id;
    EXPECT_EQ(bitmap.bmBitsPixel, 32) << row.id;
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    ::DestroyIcon(icon);
  }
}

}  // namespace
