// The application object's base: the name that captions every standard message box.
#pragma once
#include <windows.h>

#include <string>

namespace fw {

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  virtual BOOL InitInstance() { return FALSE; }

  const std::wstring& GetAppName() const { return m_strAppName; }
  void SetAppName(const std::wstring& name) { m_strAppName = name; }

 private:
  std::wstring m_strAppName;
};

// The one application object of the process, or null before it exists.
CWinApp* AfxGetApp();

// A standard message box captioned with the application name. An OK box given no icon gets the
// exclamation icon, as the dialog framework has always done.
int AfxMessageBox(const std::wstring& text, UINT type = MB_OK);

}  // namespace fw
