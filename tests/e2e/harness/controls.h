// Reading and setting the state of standard controls in another process.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace fw_e2e {

struct ListBoxItem {
  std::wstring text;
  LRESULT data = 0;  // LB_GETITEMDATA
};

struct ListBoxContents {
  std::vector<ListBoxItem> items;
  int selection = LB_ERR;  // LB_GETCURSEL: LB_ERR (-1) when nothing is selected
};

// Items and selection of a list box with strings; nothing if a message failed.
std::optional<ListBoxContents> ReadListBox(HWND listBox);

// Selects item `index` (-1 clears the selection) and, as a click would, tells the parent
// with LBN_SELCHANGE when the list box has LBS_NOTIFY. The notice is posted, so a handler
// that opens a modal window does not block the caller. False if the index is invalid.
bool SelectListBoxItem(HWND listBox, int index);

// BST_CHECKED, BST_UNCHECKED or BST_INDETERMINATE; nothing if the message failed.
std::optional<int> ButtonCheckState(HWND button);

}  // namespace fw_e2e
