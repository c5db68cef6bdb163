#include "win/accessible_binding.h"

#include <commctrl.h>

namespace fw {

namespace {
constexpr UINT_PTR kSubclassId = 0x41434353;  // one binding per control
}  // namespace

bool AccessibleBinding::Bind(HWND control, std::shared_ptr<AccessibleSource> source) {
  Unbind();
  if (!control || !source) return false;
  if (!::SetWindowSubclass(control, &AccessibleBinding::SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this)))
    return false;
  m_control = control;
  m_source = std::move(source);
  return true;
}

void AccessibleBinding::Unbind() {
  if (m_control && ::IsWindow(m_control))
    ::RemoveWindowSubclass(m_control, &AccessibleBinding::SubclassProc, kSubclassId);
  m_control = nullptr;
  m_source.reset();  // a client still holding the object now gets "not connected"
}

LRESULT CALLBACK AccessibleBinding::SubclassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                 DWORD_PTR data) {
  auto* self = reinterpret_cast<AccessibleBinding*>(data);
  if (message == WM_GETOBJECT) {
    LRESULT result = 0;
    if (AnswerGetObject(hWnd, wParam, lParam, self->m_source, result)) return result;
  } else if (message == WM_NCDESTROY) {
    ::RemoveWindowSubclass(hWnd, &AccessibleBinding::SubclassProc, kSubclassId);
    self->m_control = nullptr;
    self->m_source.reset();
  }
  return ::DefSubclassProc(hWnd, message, wParam, lParam);
}

}  // namespace fw
