/*
 * Reads what a window exposes through Microsoft Active Accessibility and copies it into plain
 * readings. ReadVisibleControls walks a dialog's direct children and passes the visible ones to
 * ReadAccessible, which asks for the client-area object, then its own properties, then its simple
 * children as rows. Interface pointers are released before a reading is returned, so a reading
 * holds just copied text, numbers and the window handle. ScopedComApartment pairs COM start-up and
 * shutdown on one thread.
 */
#include "accessibility_reader.h"

#include <oleacc.h>

namespace fw_e2e {

namespace {

// An interface pointer released when it goes.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (m_p) m_p->Release();
  }
  // A copy would release the same reference twice.
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  // Overwrites the pointer without releasing it, so pass it only while empty.
  T** Out() { return &m_p; }
  T* operator->() const { return m_p; }
  T* Get() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  T* m_p = nullptr;
};

// One text property of `child`, read by `get` (a member such as &IAccessible::get_accName).
std::wstring ReadText(IAccessible* object, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*),
                      const VARIANT& child) {
  BSTR text = nullptr;
  const HRESULT result = (object->*get)(child, &text);
  // A failed call and a missing text both give an empty string.
  std::wstring value = SUCCEEDED(result) && text ? std::wstring(text) : std::wstring();
  if (text) ::SysFreeString(text);
  return value;
}

VARIANT ChildId(long id) {
  VARIANT child;
  child.vt = VT_I4;
  child.lVal = id;
  return child;
}

// The value is taken by reference, so it is read after the accessibility call in the first
// argument has filled it. Anything but VT_I4, such as a role given as text, yields 0. Clearing it
// lets the caller reuse the same VARIANT.
long TakeLong(HRESULT result, VARIANT& value) {
  const long number = SUCCEEDED(result) && value.vt == VT_I4 ? value.lVal : 0;
  ::VariantClear(&value);
  return number;
}

std::wstring ClassName(HWND window) {
  wchar_t name[128] = {};
  ::GetClassNameW(window, name, 128);
  return name;
}

}  // namespace

ScopedComApartment::ScopedComApartment() {
  // S_FALSE, meaning COM was already initialised on this thread, also counts as success and needs
  // its own CoUninitialize.
  m_initialised = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

ScopedComApartment::~ScopedComApartment() {
  if (m_initialised) ::CoUninitialize();
}

std::optional<AccessibleReading> ReadAccessible(HWND control) {
  ComPtr<IAccessible> object;
  if (FAILED(::AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(object.Out()))) ||
      !object)
    return std::nullopt;
  AccessibleReading reading;
  reading.window = control;
  reading.controlId = ::GetDlgCtrlID(control);
  reading.className = ClassName(control);
  const VARIANT self = ChildId(CHILDID_SELF);
  IAccessible* client = object.Get();
  reading.name = ReadText(client, &IAccessible::get_accName, self);
  reading.value = ReadText(client, &IAccessible::get_accValue, self);
  reading.keyboardShortcut = ReadText(client, &IAccessible::get_accKeyboardShortcut, self);
  VARIANT value;
  ::VariantInit(&value);
  reading.role = TakeLong(object->get_accRole(self, &value), value);
  reading.state = TakeLong(object->get_accState(self, &value), value);
  long children = 0;
  if (FAILED(object->get_accChildCount(&children))) children = 0;
  // Simple children only: a child that is an object of its own (a window) is read by itself.
  for (long id = 1; id <= children; ++id) {
    const VARIANT child = ChildId(id);
    ComPtr<IDispatch> childObject;
    if (object->get_accChild(child, childObject.Out()) == S_OK && childObject) continue;
    AccessibleRow row;
    row.name = ReadText(client, &IAccessible::get_accName, child);
    row.role = TakeLong(object->get_accRole(child, &value), value);
    row.state = TakeLong(object->get_accState(child, &value), value);
    reading.rows.push_back(row);
  }
  return reading;
}

std::vector<AccessibleReading> ReadVisibleControls(HWND dialog) {
  std::vector<AccessibleReading> readings;
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(child)) continue;
    if (auto reading = ReadAccessible(child)) readings.push_back(*reading);
  }
  return readings;
}

std::wstring RoleText(long role) {
  wchar_t text[128] = {};
  // An unknown role still gets a readable label: 999 would become "role 999".
  if (::GetRoleTextW(static_cast<DWORD>(role), text, 128) == 0) return L"role " + std::to_wstring(role);
  return text;
}

}  // namespace fw_e2e
