// A control object that draws and colours its own control: the dialog hands WM_MEASUREITEM,
// WM_DRAWITEM and WM_CTLCOLORLISTBOX of a bound control back to the control's object instead
// of handling them itself. The binding is a window property on the control, so the dialog
// finds the object from the control's handle alone.
#pragma once
#include <windows.h>

namespace fw {

class CReflectedControl {
 public:
  CReflectedControl() = default;
  virtual ~CReflectedControl() { UnbindReflection(); }
  CReflectedControl(const CReflectedControl&) = delete;
  CReflectedControl& operator=(const CReflectedControl&) = delete;

  // True when handled.
  virtual bool OnMeasureItem(MEASUREITEMSTRUCT& /*measure*/) { return false; }
  virtual bool OnDrawItem(const DRAWITEMSTRUCT& /*draw*/) { return false; }
  // The brush that paints the control's background, or null to leave the message to the dialog.
  virtual HBRUSH OnCtlColor(HDC /*hDC*/) { return nullptr; }

  // The object bound to `hControl`, or null.
  static CReflectedControl* FromHandle(HWND hControl);

 protected:
  void BindReflection(HWND hControl);
  void UnbindReflection();

 private:
  HWND m_hReflected = nullptr;
};

// The dialog side: the result of a reflected message when the control's object handled it.
// Only the three messages above are reflected; anything else gives false.
bool ReflectToControl(HWND hDialog, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);

}  // namespace fw
