// Key presses as a keyboard makes them: through the system's input queue (SendInput), to
// whichever window has the focus, never posted to a window or clicked. A typist thread waits for
// each step's window and then presses its keys, so a test drives a modal window and the boxes
// it opens as a keyboard-only user would.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fw_e2e {

// Presses and releases `key` at the keyboard (unlike dialog_actions.h's posted PressKey), holding `modifier` (VK_MENU,
// VK_SHIFT, ...) when given.
bool TypeKey(WORD key, WORD modifier = 0);

// True when `window` or one of its child windows shows exactly `text`.
bool WindowShowsText(HWND window, const std::wstring& text);
// The foreground window shows `text` (a message box's text, a window's caption).
bool ForegroundShows(const std::wstring& text);

// Waits until the thread of `window` has handled the input and posted messages queued for it
// so far: a repaint asked for now is made only once none of them waits before it (sent
// messages, served first, cannot tell this). True too when the window is gone or hidden.
bool WaitUntilInputHandled(HWND window, DWORD timeoutMs);

class KeyTypist {
 public:
  struct Step {
    std::string what;             // for the failure report
    std::function<bool()> ready;  // polled from the typist's thread
    std::vector<WORD> keys;
  };
  explicit KeyTypist(std::vector<Step> steps, DWORD stepTimeoutMs = 30000);
  ~KeyTypist();
  KeyTypist(const KeyTypist&) = delete;
  KeyTypist& operator=(const KeyTypist&) = delete;

  // Waits for the typist; true when every step found its window and pressed its keys.
  bool Finish();
  // The step that never became ready, or empty.
  std::string FailedStep() const { return m_failedStep; }

 private:
  void Run();
  std::vector<Step> m_steps;
  DWORD m_stepTimeoutMs;
  std::string m_failedStep;
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};

}  // namespace fw_e2e
