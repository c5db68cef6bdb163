/*
 * Reads and sets list boxes and buttons through SendWithTimeout. A false result from it ends the
 * function early, so a caller gets a complete reading or nothing. Message results arrive as
 * unsigned DWORD_PTR values and are cast to LRESULT before they are compared with LB_ERR.
 */
#include "controls.h"

#include "window_text.h"

#include <algorithm>
#include <vector>

namespace fw_e2e {

std::optional<ListBoxContents> ReadListBox(HWND listBox) {
  DWORD_PTR count = 0;
  if (!SendWithTimeout(listBox, LB_GETCOUNT, 0, 0, &count) || static_cast<LRESULT>(count) < 0) return std::nullopt;
  ListBoxContents contents;
  for (WPARAM i = 0; i < count; ++i) {
    DWORD_PTR length = 0;
    if (!SendWithTimeout(listBox, LB_GETTEXTLEN, i, 0, &length) || static_cast<LRESULT>(length) == LB_ERR)
      return std::nullopt;
    std::vector<wchar_t> buffer(length + 1, L'\0');
    DWORD_PTR copied = 0;
    // The system carries the text of standard list box messages across processes, so a local
    // buffer works here.
    if (!SendWithTimeout(listBox, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer.data()), &copied) ||
        static_cast<LRESULT>(copied) == LB_ERR)
      return std::nullopt;
    DWORD_PTR data = 0;
    // LB_ERR is not tested here, since an item may hold -1 as its data.
    if (!SendWithTimeout(listBox, LB_GETITEMDATA, i, 0, &data)) return std::nullopt;
    contents.items.push_back(
        {std::wstring(buffer.data(), std::min<size_t>(copied, length)), static_cast<LRESULT>(data)});
  }
  DWORD_PTR selection = 0;
  if (!SendWithTimeout(listBox, LB_GETCURSEL, 0, 0, &selection)) return std::nullopt;
  contents.selection = static_cast<int>(static_cast<LRESULT>(selection));
  return contents;
}

bool SelectListBoxItem(HWND listBox, int index) {
  DWORD_PTR result = 0;
  if (!SendWithTimeout(listBox, LB_SETCURSEL, static_cast<WPARAM>(index), 0, &result)) return false;
  // LB_SETCURSEL returns LB_ERR for index -1 even when clearing worked, so the result counts only
  // for a real index.
  if (index >= 0 && static_cast<LRESULT>(result) == LB_ERR) return false;
  const LONG style = GetWindowLongW(listBox, GWL_STYLE);
  // LB_SETCURSEL itself sends the parent no notice.
  if (style & LBS_NOTIFY) {
    const int id = GetDlgCtrlID(listBox);
    PostMessageW(GetParent(listBox), WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(listBox));
  }
  return true;
}

std::optional<int> ButtonCheckState(HWND button) {
  DWORD_PTR state = 0;
  if (!SendWithTimeout(button, BM_GETCHECK, 0, 0, &state)) return std::nullopt;
  return static_cast<int>(state);
}

}  // namespace fw_e2e
