/*
 * Polls for windows on a background thread and collects them without a lock, since the caller's
 * thread touches the list only after Stop has joined the poller.
 */
#include "window_watcher.h"

#include <algorithm>

#include "window_finder.h"
#include "window_text.h"

namespace fw_e2e {

std::string WatchedWindow::Describe() const {
  return ToUtf8(exeName) + " (" + std::to_string(processId) + "): " + ToUtf8(className) + " \"" + ToUtf8(caption) +
         "\"";
}

WindowWatcher::WindowWatcher(const Process& process, DWORD periodMs) : process_(process), periodMs_(periodMs) {
  thread_ = std::thread([this] {
    while (!stop_.load()) {
      ListOnce();
      Sleep(periodMs_);
    }
  });
}

WindowWatcher::~WindowWatcher() { Stop(); }

void WindowWatcher::ListOnce() {
  WindowQuery query;
  query.processIds = process_.LiveTree();
  // Counted even when the tree turns out empty.
  ++listings_;
  if (query.processIds.empty()) return;
  for (HWND window : FindWindows(query)) {
    // A window already listed keeps the caption first read.
    if (std::any_of(found_.begin(), found_.end(), [window](const WatchedWindow& w) { return w.handle == window; }))
      continue;
    const DWORD id = WindowProcessId(window);
    found_.push_back({window, id, ProcessExeName(id), ReadCaption(window), ReadClassName(window)});
  }
}

std::vector<WatchedWindow> WindowWatcher::Stop() {
  // False on a repeated call, such as the destructor's after an explicit Stop.
  if (thread_.joinable()) {
    stop_ = true;
    thread_.join();
    // Catches a window that appeared during the thread's last sleep.
    ListOnce();
  }
  return found_;
}

}  // namespace fw_e2e
