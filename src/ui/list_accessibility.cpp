/*
 * Answers an accessibility client's questions about a list by sending messages to the control at
 * each call, so the rows themselves are not cached here. One source reads a list box, the other a
 * report-view table; both fetch a row's rectangle in client coordinates and convert it through one
 * shared helper. The window handle is kept but not owned.
 */
#include "ui/list_accessibility.h"

#include <commctrl.h>
#include <oleacc.h>

#include <vector>

#include "ui/device_rows.h"
#include "ui/spoken_rows.h"

namespace fw {

namespace {

// Converts the two corner points in place; a null target means the screen. It returns true in
// every case, so callers can return its result directly.
bool ClientToScreenRect(HWND window, RECT& rect) {
  ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  return true;
}

class ListBoxSource final : public AccessibleSource {
 public:
  ListBoxSource(HWND list, std::wstring name, std::function<std::wstring(int)> rowName)
      : m_list(list), m_name(std::move(name)), m_rowName(std::move(rowName)) {}
  std::wstring Name() const override { return m_name; }
  long Role() const override { return ROLE_SYSTEM_LIST; }
  int RowCount() const override {
    const LRESULT count = ::SendMessageW(m_list, LB_GETCOUNT, 0, 0);
    return count == LB_ERR ? 0 : static_cast<int>(count);
  }
  std::wstring RowName(int row) const override {
    if (m_rowName) return m_rowName(row);
    const LRESULT length = ::SendMessageW(m_list, LB_GETTEXTLEN, row, 0);
    if (length == LB_ERR || length <= 0) return {};
    // LB_GETTEXTLEN leaves out the terminator that LB_GETTEXT writes: a text of 8 characters needs
    // 9 elements.
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
    ::SendMessageW(m_list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data()));
    return text.data();
  }
  // LB_ERR is -1, so a row that does not exist reads as unselected.
  bool RowSelected(int row) const override { return ::SendMessageW(m_list, LB_GETSEL, row, 0) > 0; }
  bool RowScreenRect(int row, RECT& screen) const override {
    if (::SendMessageW(m_list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&screen)) == LB_ERR) return false;
    return ClientToScreenRect(m_list, screen);
  }

 private:
  HWND m_list;
  std::wstring m_name;
  std::function<std::wstring(int)> m_rowName;
};

class ScannerTableSource final : public AccessibleSource {
 public:
  ScannerTableSource(HWND table, std::wstring name) : m_table(table), m_name(std::move(name)) {}
  std::wstring Name() const override { return m_name; }
  long Role() const override { return ROLE_SYSTEM_LIST; }
  int RowCount() const override { return static_cast<int>(::SendMessageW(m_table, LVM_GETITEMCOUNT, 0, 0)); }
  std::wstring RowName(int row) const override {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    const bool hasImage = ::SendMessageW(m_table, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) != 0;
    // A failed query and a negative index, which list views use for special values such as no
    // image, both become the no-picture value.
    const int picture = hasImage && item.iImage >= 0 ? item.iImage : kSpokenNoPicture;
    return SpokenScannerRow(Cell(row, kColumnModel), Cell(row, kColumnFwVersion), Cell(row, kColumnNewFwVersion),
                            picture);
  }
  bool RowSelected(int row) const override {
    return (::SendMessageW(m_table, LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
  }
  bool RowScreenRect(int row, RECT& screen) const override {
    screen = RECT{};
    // LVM_GETITEMRECT reads left as the code for the wanted part of the row, so it must be set
    // before the call.
    screen.left = LVIR_BOUNDS;
    if (!::SendMessageW(m_table, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&screen))) return false;
    return ClientToScreenRect(m_table, screen);
  }

 private:
  std::wstring Cell(int row, int column) const {
    wchar_t text[256] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    // The size counts the terminator, so a cell yields at most 255 characters.
    item.cchTextMax = 256;
    ::SendMessageW(m_table, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return text;
  }
  HWND m_table;
  std::wstring m_name;
};

}  // namespace

std::shared_ptr<AccessibleSource> MakeListBoxSource(HWND list, std::wstring name,
                                                    std::function<std::wstring(int)> rowName) {
  return std::make_shared<ListBoxSource>(list, std::move(name), std::move(rowName));
}

std::shared_ptr<AccessibleSource> MakeScannerTableSource(HWND table, std::wstring name) {
  return std::make_shared<ScannerTableSource>(table, std::move(name));
}

}  // namespace fw
