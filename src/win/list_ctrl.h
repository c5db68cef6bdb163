// A thin wrapper over a report-view list view control of a dialog, and an owned image list.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "win/handles.h"

namespace fw {

// Null marks "no image list" because that is what ImageList_Create returns when it fails.
struct ImageListTraits {
  using Value = HIMAGELIST;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { ::ImageList_Destroy(v); }
};
using ImageList = UniqueHandle<ImageListTraits>;  // ImageList_Create

// DestroyIcon is only for icons this process owns, so an icon loaded with LR_SHARED must not be
// put in this handle.
struct IconTraits {
  using Value = HICON;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { ::DestroyIcon(v); }
};
using OwnedIcon = UniqueHandle<IconTraits>;  // LoadImageW without LR_SHARED

class CListCtrl {
 public:
  void Attach(HWND hWnd) { m_hWnd = hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  int GetItemCount() const { return static_cast<int>(Send(LVM_GETITEMCOUNT, 0, 0)); }
  // Only the style bits set in `mask` change; a mask of 0 is the special case that lets `style`
  // set them all.
  void SetExtendedStyle(DWORD mask, DWORD style) { Send(LVM_SETEXTENDEDLISTVIEWSTYLE, mask, style); }
  // Unless the control has the LVS_SHAREIMAGELISTS style, it destroys this image list together
  // with itself, so a list that an ImageList also owns needs that style.
  void SetSmallImageList(HIMAGELIST images) { Send(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images)); }

  int InsertColumn(int column, const std::wstring& title, int width) {
    LVCOLUMNW entry{};
    entry.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    entry.fmt = LVCFMT_LEFT;
    entry.cx = width;
    entry.pszText = const_cast<wchar_t*>(title.c_str());
    // Ties the column to the subitem of the same number: text set with SetItemText(row, 2, ...)
    // shows in the column inserted as 2.
    entry.iSubItem = column;
    return static_cast<int>(Send(LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&entry)));
  }
  // Inserts a row with a label and an image; the row's index, or -1.
  int InsertItem(int row, const std::wstring& label, int image) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    // This is a wish: a row past the end is appended and a sorting list picks its own place, so
    // later calls need the returned index.
    item.iItem = row;
    item.pszText = const_cast<wchar_t*>(label.c_str());
    item.iImage = image;
    return static_cast<int>(Send(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  }
  bool SetItemText(int row, int column, const std::wstring& text) {
    LVITEMW item{};
    // This message takes the row in wParam and needs no mask, unlike LVM_SETITEMW; column 0 is the
    // label InsertItem gave.
    item.iSubItem = column;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    return Send(LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item)) != FALSE;
  }
  bool SetItemImage(int row, int image) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iImage = image;
    return Send(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)) != FALSE;
  }
  // Changes only the state bits set in `mask`; a row of -1 applies the change to every row.
  bool SetItemState(int row, UINT state, UINT mask) {
    LVITEMW item{};
    item.state = state;
    item.stateMask = mask;
    return Send(LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item)) != FALSE;
  }
  // The next row after `start` (-1: from the top) that has `flags` (LVNI_SELECTED, ...), or -1.
  int GetNextItem(int start, UINT flags) const {
    // The search leaves out `start` itself, so feeding each result back in walks all matching rows
    // until -1 comes.
    return static_cast<int>(Send(LVM_GETNEXTITEM, start, MAKELPARAM(flags, 0)));
  }

 private:
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
  }
  HWND m_hWnd = nullptr;
};

}  // namespace fw
