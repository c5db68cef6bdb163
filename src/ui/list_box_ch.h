// The device list window's list: entries drawn by the program, 40 pixels high, each an icon
// and one line of text; the selected entry on a light blue ground with black text (under a
// high-contrast scheme, the scheme's window and highlight colours). Each entry
// carries a CExtItem record, which the list box owns from AddItem until it is destroyed
// (emptying the list keeps the records).
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "win/handles.h"
#include "win/list_box.h"
#include "win/reflected_control.h"

namespace fw {

struct CExtItem {
  wchar_t szText[256] = {};  // at most 255 characters; a longer text is cut there
  HICON hIcon = nullptr;     // not owned: the program's shared icons
  std::wstring strSpoken;    // what an accessibility client reads; the label when empty
  int nDeviceIndex = -1;     // the inventory entry the entry stands for; -1: none
};

class CListBoxCH : public CListBox, public CReflectedControl {
 public:
  CListBoxCH();
  ~CListBoxCH() override;

  // Binds the control: its owner drawing and background come to this object.
  void Attach(HWND hWnd);

  // Appends an entry with its own record, which keeps `deviceIndex` (the inventory entry it
  // stands for) and `spoken` (what an accessibility client reads; the label when empty); the
  // entry's index, or LB_ERR.
  int AddItem(const std::wstring& text, HICON hIcon, int deviceIndex = -1, const std::wstring& spoken = {});
  // The inventory index the entry at `index` was added with; -1 when there is no such entry.
  int GetItemDeviceIndex(int index) const;
  // The text of the entry at `index`; empty when there is no such entry.
  std::wstring GetItemLabel(int index) const;
  // What an accessibility client reads for the entry: its spoken text, else its label.
  std::wstring GetSpokenText(int index) const;
  // Records owned so far (every AddItem since construction).
  size_t GetRecordCount() const { return m_itemList.size(); }

  bool OnMeasureItem(MEASUREITEMSTRUCT& measure) override;
  bool OnDrawItem(const DRAWITEMSTRUCT& draw) override;
  HBRUSH OnCtlColor(HDC hDC) override;

  COLORREF m_crBkgnd = 0;
  GdiObject m_brBkgnd;
  std::vector<std::unique_ptr<CExtItem>> m_itemList;
  COLORREF m_crSelected = 0;
  COLORREF m_crNormal = 0;
  COLORREF m_crSelectedText = 0;
  COLORREF m_crText = 0;  // an unselected entry's text
  BOOL m_bSeparator = TRUE;

 private:
  const CExtItem* RecordAt(int index) const;
  // The colours of the current scheme (drawn_colours.h).
  void ApplyScheme();
  void DrawLook(HDC hDC, const RECT& item, const CExtItem& record, bool selected) const;
};

}  // namespace fw
