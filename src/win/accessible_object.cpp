#include "win/accessible_object.h"

#include <oleacc.h>
#include <wrl/client.h>

#include <atomic>

#include "win/accessibility_functions.h"

namespace fw {

namespace {

HRESULT TextResult(const std::wstring& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (text.empty()) return S_FALSE;
  *out = Accessibility().sysAllocString(text.c_str());
  return *out ? S_OK : E_OUTOFMEMORY;
}

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

void SetI4(VARIANT* out, LONG value) {
  out->vt = VT_I4;
  out->lVal = value;
}

class ControlAccessible final : public IAccessible {
 public:
  ControlAccessible(HWND control, std::weak_ptr<AccessibleSource> source)
      : m_control(control), m_source(std::move(source)) {
    void* standard = nullptr;
    if (SUCCEEDED(Accessibility().createStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible), &standard)))
      m_standard.Attach(static_cast<IAccessible*>(standard));
  }
  ControlAccessible(const ControlAccessible&) = delete;
  ControlAccessible& operator=(const ControlAccessible&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) || riid == __uuidof(IAccessible)) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: clients use the IAccessible methods themselves.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    return m_standard ? m_standard->get_accParent(parent) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (!count) return E_POINTER;
    auto source = m_source.lock();
    if (!source) return CO_E_OBJNOTCONNECTED;
    *count = source->RowCount();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    auto source = m_source.lock();
    if (!source) return CO_E_OBJNOTCONNECTED;
    // Rows are simple elements: the client addresses them through this object by their number.
    return Row(*source, child) >= 0 ? S_FALSE : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    auto source = m_source.lock();
    if (!source) return CO_E_OBJNOTCONNECTED;
    if (IsSelf(child)) return TextResult(source->Name(), name);
    const int row = Row(*source, child);
    if (row < 0) return E_INVALIDARG;
    return TextResult(source->RowName(row), name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    auto source = m_source.lock();
    if (!source) return CO_E_OBJNOTCONNECTED;
    if (IsSelf(child)) return TextResult(source->Value(), value);
    return Row(*source, child) >= 0 ? TextResult(L"", value) : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR* description) override {
    return TextResult(L"", description);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!role) return E_POINTER;
    role->vt = VT_EMPTY;
    auto source = m_source.lock();
    if (!source) return CO_E_OBJNOTCONNECTED;
    if (IsSelf(child)) {
      SetI4(role, source->Role());
      return S_OK;
    }
    if (Row(*source, child) < 0) return E_INVALIDARG;
    SetI4(role, ROLE_SYSTEM_LISTITEM);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (!state) return E_POINTER;
    state->vt = VT_EMPTY;
    auto source = m_source.lock();
    if (!source) return CO_E_OBJNOTCONNECTED;
    if (IsSelf(child)) {
      if (m_standard) return m_standard->get_accState(child, state);
      SetI4(state, 0);
      return S_OK;
    }
    const int row = Row(*source, child);
    if (row < 0) return E_INVALIDARG;
    LONG bits = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
    if (source->RowSelected(row)) {
      bits |= STATE_SYSTEM_SELECTED;
      if (::GetFocus() == m_control) bits |= STATE_SYSTEM_FOCUSED;
    }
    SetI4(state, bits);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override { return TextResult(L"", help); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (topic) *topic = 0;
    return TextResult(L"", file);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    if (IsSelf(child) && m_standard) return m_standard->get_accKeyboardShortcut(child, shortcut);
    return TextResult(L"", shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (!focus) return E_POINTER;
    focus->vt = VT_EMPTY;
    auto source = m_source.lock();
    if (!source) return CO_E_OBJNOTCONNECTED;
    if (::GetFocus() != m_control) return S_FALSE;
    SetI4(focus, CHILDID_SELF);
    const int selected = SelectedRow(*source);
    if (selected >= 0) focus->lVal = selected + 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (!selection) return E_POINTER;
    selection->vt = VT_EMPTY;
    auto source = m_source.lock();
    if (!source) return CO_E_OBJNOTCONNECTED;
    const int selected = SelectedRow(*source);
    if (selected < 0) return S_FALSE;
    SetI4(selection, selected + 1);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (IsSelf(child) && m_standard) return m_standard->get_accDefaultAction(child, action);
    return TextResult(L"", action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    if (IsSelf(child) && m_standard) return m_standard->accSelect(flags, child);
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    auto source = m_source.lock();
    if (!source) return CO_E_OBJNOTCONNECTED;
    if (IsSelf(child)) return m_standard ? m_standard->accLocation(left, top, width, height, child) : S_FALSE;
    const int row = Row(*source, child);
    if (row < 0) return E_INVALIDARG;
    RECT rect{};
    if (!source->RowScreenRect(row, rect)) return S_FALSE;
    *left = rect.left;
    *top = rect.top;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (!end) return E_POINTER;
    end->vt = VT_EMPTY;
    if (IsSelf(start) && m_standard) return m_standard->accNavigate(direction, start, end);
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
    if (!hit) return E_POINTER;
    hit->vt = VT_EMPTY;
    return m_standard ? m_standard->accHitTest(x, y, hit) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    if (IsSelf(child) && m_standard) return m_standard->accDoDefaultAction(child);
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~ControlAccessible() = default;
  // The zero-based row a child id names, or -1.
  static int Row(const AccessibleSource& source, const VARIANT& child) {
    if (child.vt != VT_I4 || child.lVal < 1 || child.lVal > source.RowCount()) return -1;
    return child.lVal - 1;
  }
  static int SelectedRow(const AccessibleSource& source) {
    const int rows = source.RowCount();
    for (int row = 0; row < rows; ++row)
      if (source.RowSelected(row)) return row;
    return -1;
  }

  std::atomic<ULONG> m_references{1};
  HWND m_control;
  std::weak_ptr<AccessibleSource> m_source;
  Microsoft::WRL::ComPtr<IAccessible> m_standard;  // the system's own object for the control
};

}  // namespace

bool AnswerGetObject(HWND control, WPARAM wParam, LPARAM lParam, const std::shared_ptr<AccessibleSource>& source,
                     LRESULT& result) {
  if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT) || !source) return false;
  const AccessibilityFunctions& functions = Accessibility();
  if (!functions.Usable() || !EnsureComOnThisThread()) return false;
  Microsoft::WRL::ComPtr<IAccessible> object;
  object.Attach(new ControlAccessible(control, source));  // its first reference
  result = functions.lresultFromObject(__uuidof(IAccessible), wParam, object.Get());
  return result > 0;  // the client holds its own reference now, if it got one
}

}  // namespace fw
