/*
 * Routes owner-draw and list box colour messages from a dialog to the object that stands for the
 * control. BindReflection stores the object's address as a window property, FromHandle reads it
 * back, and ReflectToControl calls the object's virtual handler. Whenever ReflectToControl returns
 * false, `result` is untouched and the message is left to the dialog.
 */
#include "win/reflected_control.h"

namespace fw {

namespace {
constexpr wchar_t kReflectionProperty[] = L"fw.reflected-control";
}

CReflectedControl* CReflectedControl::FromHandle(HWND hControl) {
  if (!hControl) return nullptr;
  return static_cast<CReflectedControl*>(::GetPropW(hControl, kReflectionProperty));
}

void CReflectedControl::BindReflection(HWND hControl) {
  // Dropping the old binding first keeps an object on at most one control; if SetPropW then fails,
  // the object stays unbound.
  UnbindReflection();
  if (hControl && ::SetPropW(hControl, kReflectionProperty, this)) m_hReflected = hControl;
}

void CReflectedControl::UnbindReflection() {
  // The control may already be gone with its dialog; the system dropped its properties then.
  if (m_hReflected && ::IsWindow(m_hReflected) && ::GetPropW(m_hReflected, kReflectionProperty) == this)
    ::RemovePropW(m_hReflected, kReflectionProperty);
  m_hReflected = nullptr;
}

bool ReflectToControl(HWND hDialog, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
  switch (message) {
    case WM_MEASUREITEM: {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // A menu item has no control behind it, so there is no handle to look up.
      if (!measure || measure->CtlType == ODT_MENU) return false;
      // WM_MEASUREITEM brings a control id but no window handle, hence the lookup through the
      // dialog.
      CReflectedControl* control =
          CReflectedControl::FromHandle(::GetDlgItem(hDialog, static_cast<int>(measure->CtlID)));
      if (!control || !control->OnMeasureItem(*measure)) return false;
      result = TRUE;
      return true;
    }
    case WM_DRAWITEM: {
      const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!draw || draw->CtlType == ODT_MENU) return false;
      CReflectedControl* control = CReflectedControl::FromHandle(draw->hwndItem);
      if (!control || !control->OnDrawItem(*draw)) return false;
      result = TRUE;
      return true;
    }
    case WM_CTLCOLORLISTBOX: {
      CReflectedControl* control = CReflectedControl::FromHandle(reinterpret_cast<HWND>(lParam));
      if (!control) return false;
      HBRUSH brush = control->OnCtlColor(reinterpret_cast<HDC>(wParam));
      if (!brush) return false;
      // For this message the result is the brush handle itself, not TRUE.
      result = reinterpret_cast<INT_PTR>(brush);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace fw
