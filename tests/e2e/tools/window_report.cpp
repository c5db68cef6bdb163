/*
 * Builds a one-line report of a window from its described controls, gathering plain texts and list
 * box items separately so that the lists come last. Hidden controls are left out, and a label with
 * nothing to show is dropped.
 */
#include "window_report.h"

#include "console_output.h"
#include "controls.h"

namespace fw_walk {

namespace {

void AppendList(std::wstring& line, const std::wstring& label, const std::wstring& items) {
  if (!items.empty()) line += L" " + label + L": " + items;
}

}  // namespace

std::wstring DescribeForReport(const fw_e2e::WindowInfo& info) {
  std::wstring texts, lists;
  for (const auto& control : info.controls) {
    if (!control.visible) continue;
    // The comparison ignores case, so "LISTBOX" matches too.
    if (lstrcmpiW(control.className.c_str(), L"ListBox") == 0) {
      auto contents = fw_e2e::ReadListBox(control.handle);
      // A list box that cannot be read is skipped and the report goes on.
      if (!contents) continue;
      for (const auto& item : contents->items) {
        if (!lists.empty()) lists += L", ";
        lists += Quoted(item.text);
      }
    } else if (!control.text.empty()) {
      if (!texts.empty()) texts += L", ";
      texts += Quoted(control.text);
    }
  }
  std::wstring line = Quoted(info.caption) + L" [" + info.className + L"]";
  AppendList(line, L"texts", texts);
  AppendList(line, L"list", lists);
  return line;
}

}  // namespace fw_walk
