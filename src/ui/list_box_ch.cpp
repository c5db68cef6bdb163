#include "ui/list_box_ch.h"

#include <cwchar>

#include "ui/drawn_colours.h"
#include "ui/ext_item_layout.h"
#include "ui/system_scheme.h"

namespace fw {

namespace {
RECT ToRect(const ItemRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
ItemRect FromRect(const RECT& r) { return ItemRect{r.left, r.top, r.right, r.bottom}; }

void FillSolid(HDC hDC, const RECT& rect, COLORREF colour) {
  GdiObject brush(::CreateSolidBrush(colour));
  if (brush) ::FillRect(hDC, &rect, static_cast<HBRUSH>(brush.Get()));
}
}  // namespace

CListBoxCH::CListBoxCH() { ApplyScheme(); }

void CListBoxCH::ApplyScheme() {
  const ListLook look = DeviceListLook(CurrentDrawnScheme());
  m_crNormal = look.ground;
  m_crText = look.text;
  m_crSelected = look.selectedGround;
  m_crSelectedText = look.selectedText;
  if (!m_brBkgnd || m_crBkgnd != look.ground) {
    m_crBkgnd = look.ground;
    m_brBkgnd.Reset(::CreateSolidBrush(m_crBkgnd));
  }
}

// The records go with the object; the control itself is gone with its dialog by then, so no
// entry can point at a freed record any more.
CListBoxCH::~CListBoxCH() = default;

void CListBoxCH::Attach(HWND hWnd) {
  CListBox::Attach(hWnd);
  BindReflection(hWnd);
}

int CListBoxCH::AddItem(const std::wstring& text, HICON hIcon, int deviceIndex, const std::wstring& spoken) {
  auto record = std::make_unique<CExtItem>();
  const size_t length = text.size() < 255 ? text.size() : 255;
  std::wmemcpy(record->szText, text.c_str(), length);
  record->szText[length] = L'\0';
  record->hIcon = hIcon;
  record->strSpoken = spoken;
  record->nDeviceIndex = deviceIndex;
  CExtItem* data = record.get();
  m_itemList.push_back(std::move(record));
  // The control keeps the label too (LBS_HASSTRINGS): screen readers, type-ahead and other
  // programs read an entry's text from the list, not from our record.
  const int index = AddString(data->szText);
  if (index >= 0) SetItemData(index, reinterpret_cast<LRESULT>(data));
  return index;
}

const CExtItem* CListBoxCH::RecordAt(int index) const {
  const LRESULT data = GetItemData(index);
  if (data == LB_ERR || data == 0) return nullptr;
  return reinterpret_cast<const CExtItem*>(data);
}

int CListBoxCH::GetItemDeviceIndex(int index) const {
  const CExtItem* record = RecordAt(index);
  return record ? record->nDeviceIndex : -1;
}

std::wstring CListBoxCH::GetItemLabel(int index) const {
  const CExtItem* record = RecordAt(index);
  return record ? std::wstring(record->szText) : std::wstring();
}

std::wstring CListBoxCH::GetSpokenText(int index) const {
  const CExtItem* record = RecordAt(index);
  if (!record) return {};
  return record->strSpoken.empty() ? std::wstring(record->szText) : record->strSpoken;
}

bool CListBoxCH::OnMeasureItem(MEASUREITEMSTRUCT& measure) {
  measure.itemWidth = kExtItemWidth;
  measure.itemHeight = kExtItemHeight;
  return true;
}

HBRUSH CListBoxCH::OnCtlColor(HDC hDC) {
  // Asked before every paint of the list: a scheme changed while the window is shown shows at once.
  ApplyScheme();
  ::SetBkColor(hDC, m_crBkgnd);
  return static_cast<HBRUSH>(m_brBkgnd.Get());
}

void CListBoxCH::DrawLook(HDC hDC, const RECT& item, const CExtItem& record, bool selected) const {
  const ItemRect area = FromRect(item);
  if (selected) {
    FillSolid(hDC, ToRect(ExtItemSelectedGround(area)), m_crSelected);
  } else {
    FillSolid(hDC, item, m_crNormal);
    if (m_bSeparator) {
      RECT edge = item;
      ::DrawEdge(hDC, &edge, EDGE_SUNKEN, BF_BOTTOM);
    }
  }
  const ItemPoint icon = ExtItemIconOrigin(area);
  if (record.hIcon) ::DrawIcon(hDC, icon.x, icon.y, record.hIcon);
  RECT text = ToRect(ExtItemTextRect(area));
  ::SetTextColor(hDC, selected ? m_crSelectedText : m_crText);
  ::DrawTextW(hDC, record.szText, -1, &text, DT_SINGLELINE);
}

bool CListBoxCH::OnDrawItem(const DRAWITEMSTRUCT& draw) {
  const ExtItemDrawPlan plan = PlanExtItemDraw(draw.itemAction, draw.itemState);
  // An empty list asks for its focus rectangle with no entry: there is no record to draw.
  const CExtItem* record =
      draw.itemID == static_cast<UINT>(-1) ? nullptr : reinterpret_cast<const CExtItem*>(draw.itemData);
  if (!record || (!plan.unselectedLook && !plan.selectedLook)) return true;
  const int saved = ::SaveDC(draw.hDC);
  ::SetBkMode(draw.hDC, TRANSPARENT);
  if (plan.unselectedLook) DrawLook(draw.hDC, draw.rcItem, *record, false);
  if (plan.selectedLook) DrawLook(draw.hDC, draw.rcItem, *record, true);
  ::RestoreDC(draw.hDC, saved);
  return true;
}

}  // namespace fw
