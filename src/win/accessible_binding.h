// Gives a control of a dialog the tool's own accessible object (win/accessible_object.h): the
// control answers WM_GETOBJECT with it from Bind until this object or the control goes.
#pragma once
#include <windows.h>

#include <memory>

#include "win/accessible_object.h"

namespace fw {

class AccessibleBinding {
 public:
  AccessibleBinding() = default;
  ~AccessibleBinding() { Unbind(); }
  AccessibleBinding(const AccessibleBinding&) = delete;
  AccessibleBinding& operator=(const AccessibleBinding&) = delete;

  // False when the control could not be subclassed (it then keeps its standard answer).
  bool Bind(HWND control, std::shared_ptr<AccessibleSource> source);
  void Unbind();

 private:
  static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR data);
  HWND m_control = nullptr;
  std::shared_ptr<AccessibleSource> m_source;
};

}  // namespace fw
