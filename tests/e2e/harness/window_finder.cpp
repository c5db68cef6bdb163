/*
 * Finds top-level windows by listing them with EnumWindows and testing each handle against a query
 * or a predicate. The waits repeat this through PollUntil with a new listing each time, so a
 * window that appears between two polls is seen by the next one. A listed window can be destroyed
 * before it is tested, so Matches first checks that the handle is still a window.
 */
#include "window_finder.h"

#include "wait.h"
#include "window_text.h"

#include <algorithm>

namespace fw_e2e {

namespace {

BOOL CALLBACK CollectWindow(HWND window, LPARAM context) {
  // Handles are only collected here, so that slow tests run after the enumeration has ended.
  reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
  return TRUE;
}

std::vector<HWND> AllTopLevelWindows() {
  std::vector<HWND> windows;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

}  // namespace

DWORD WindowProcessId(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid;
}

bool Matches(HWND window, const WindowQuery& query) {
  if (!IsWindow(window)) return false;
  if (query.visibleOnly && !IsWindowVisible(window)) return false;
  if (!query.processIds.empty() &&
      std::find(query.processIds.begin(), query.processIds.end(), WindowProcessId(window)) == query.processIds.end())
    return false;
  if (!query.className.empty() && ReadClassName(window) != query.className) return false;
  // The caption is read only if the query asks for one, and a single reading serves both
  // conditions; when both are set, both must hold.
  if (!query.captionEquals.empty() || !query.captionContains.empty()) {
    const std::wstring caption = ReadCaption(window);
    if (!query.captionEquals.empty() && caption != query.captionEquals) return false;
    if (!query.captionContains.empty() && caption.find(query.captionContains) == std::wstring::npos) return false;
  }
  return true;
}

std::vector<HWND> FindWindows(const WindowQuery& query) {
  std::vector<HWND> found;
  for (HWND window : AllTopLevelWindows())
    if (Matches(window, query)) found.push_back(window);
  return found;
}

std::vector<HWND> TopLevelWindows(DWORD processId) {
  WindowQuery query;
  query.processIds = {processId};
  return FindWindows(query);
}

HWND WaitForWindow(const std::function<bool(HWND)>& predicate, DWORD timeoutMs) {
  // Stays null if the time runs out. PollUntil tests before it looks at the clock, so even a
  // timeout of 0 makes one full search.
  HWND found = nullptr;
  PollUntil(
      [&] {
        for (HWND window : AllTopLevelWindows())
          if (predicate(window)) {
            found = window;
            return true;
          }
        return false;
      },
      timeoutMs);
  return found;
}

HWND WaitForWindow(const WindowQuery& query, DWORD timeoutMs) {
  return WaitForWindow([&query](HWND window) { return Matches(window, query); }, timeoutMs);
}

bool WaitForWindowGone(HWND window, DWORD timeoutMs) {
  return PollUntil([window] { return !IsWindow(window) || !IsWindowVisible(window); }, timeoutMs);
}

}  // namespace fw_e2e
