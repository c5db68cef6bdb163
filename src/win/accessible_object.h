// The tool's own answer to an accessibility client (MSAA) for a control whose standard answer
// says too little: a name, a role, a value, and rows as children (list items) with their own
// names and states. What the source does not say (location, parent, navigation, keyboard
// shortcut, the control's own state) comes from the system's standard object for the control.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

namespace fw {

// What a control tells an accessibility client. Called on the control's own thread.
class AccessibleSource {
 public:
  virtual ~AccessibleSource() = default;
  virtual std::wstring Name() const = 0;
  virtual long Role() const = 0;  // ROLE_SYSTEM_...
  virtual std::wstring Value() const { return {}; }
  // Rows, read as list items 1 to RowCount().
  virtual int RowCount() const { return 0; }
  virtual std::wstring RowName(int /*row*/) const { return {}; }
  virtual bool RowSelected(int /*row*/) const { return false; }
  // The row's rectangle in screen pixels; false when it has none (scrolled away, no such row).
  virtual bool RowScreenRect(int /*row*/, RECT& /*screen*/) const { return false; }
};

// Answers WM_GETOBJECT for the control's client object with an object that reads `source`
// while it lives (a client that keeps the object after that gets "not connected"). False when the
// request is for another object or no object could be handed out: the control's own procedure
// then answers.
bool AnswerGetObject(HWND control, WPARAM wParam, LPARAM lParam, const std::shared_ptr<AccessibleSource>& source,
                     LRESULT& result);

}  // namespace fw
