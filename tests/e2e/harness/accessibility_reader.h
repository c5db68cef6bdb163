// Reads windows as an accessibility client does (MSAA: AccessibleObjectFromWindow, accName,
// accRole, accState, accValue and the list items), in-process or from another process.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace fw_e2e {

// COM for the calling thread while the object lives (a client needs it).
class ScopedComApartment {
 public:
  ScopedComApartment();
  ~ScopedComApartment();
  ScopedComApartment(const ScopedComApartment&) = delete;
  ScopedComApartment& operator=(const ScopedComApartment&) = delete;

 private:
  bool m_initialised = false;
};

struct AccessibleRow {
  std::wstring name;
  long role = 0;
  long state = 0;
};

struct AccessibleReading {
  HWND window = nullptr;
  int controlId = 0;
  std::wstring className;
  std::wstring name;
  long role = 0;
  long state = 0;
  std::wstring value;
  std::wstring keyboardShortcut;
  std::vector<AccessibleRow> rows;  // the object's simple children (list items)
};

// The control's client object as a client reads it; nothing when no object is handed out.
std::optional<AccessibleReading> ReadAccessible(HWND control);
// Every visible child control of `dialog`, in the order of the window list (the tab order).
std::vector<AccessibleReading> ReadVisibleControls(HWND dialog);

// "push button", "progress bar", ... for a role, as the system names it.
std::wstring RoleText(long role);

}  // namespace fw_e2e
