// Watches a process tree for windows it must never show (an unattended run): the visible
// top-level windows of the tree are listed every 100 ms on a thread of the watcher's own, from
// construction to Stop, and every one found is kept.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "process.h"

namespace fw_e2e {

struct WatchedWindow {
  HWND handle = nullptr;
  DWORD processId = 0;
  std::wstring exeName;  // of the process that showed it, read when it was found
  std::wstring caption;
  std::wstring className;
  std::string Describe() const;  // "FW.exe (42): #32770 \"Quorvel Firmware Tool\""
};

class WindowWatcher {
 public:
  // `process` must outlive the watcher. The tree is read anew at every listing, so a process it
  // starts (an updater's copy) is watched as soon as it runs.
  explicit WindowWatcher(const Process& process, DWORD periodMs = 100);
  ~WindowWatcher();
  WindowWatcher(const WindowWatcher&) = delete;
  WindowWatcher& operator=(const WindowWatcher&) = delete;

  // Ends the watch (one more listing first) and returns every window found, each once.
  std::vector<WatchedWindow> Stop();
  // How many listings were made: a watch that never listed proves nothing.
  int Listings() const { return listings_; }

 private:
  void ListOnce();

  const Process& process_;
  DWORD periodMs_;
  std::atomic<bool> stop_{false};
  std::atomic<int> listings_{0};
  std::vector<WatchedWindow> found_;  // written by the thread until it is joined
  std::thread thread_;
};

}  // namespace fw_e2e
