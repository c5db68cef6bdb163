#include "keyboard_input.h"

#include "wait.h"

namespace fw_e2e {

namespace {

INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  ::GetWindowTextW(window, text, 512);
  return text;
}

struct TextSearch {
  const std::wstring* text;
  bool found;
};

BOOL CALLBACK FindChildText(HWND child, LPARAM data) {
  auto* search = reinterpret_cast<TextSearch*>(data);
  if (::IsWindowVisible(child) && TextOf(child) == *search->text) {
    search->found = true;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

bool TypeKey(WORD key, WORD modifier) {
  std::vector<INPUT> inputs;
  if (modifier) inputs.push_back(KeyInput(modifier, false));
  inputs.push_back(KeyInput(key, false));
  inputs.push_back(KeyInput(key, true));
  if (modifier) inputs.push_back(KeyInput(modifier, true));
  const UINT sent = ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  return sent == inputs.size();
}

bool WindowShowsText(HWND window, const std::wstring& text) {
  if (!window) return false;
  if (TextOf(window) == text) return true;
  TextSearch search{&text, false};
  ::EnumChildWindows(window, FindChildText, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool ForegroundShows(const std::wstring& text) { return WindowShowsText(::GetForegroundWindow(), text); }

KeyTypist::KeyTypist(std::vector<Step> steps, DWORD stepTimeoutMs)
    : m_steps(std::move(steps)), m_stepTimeoutMs(stepTimeoutMs), m_thread([this] { Run(); }) {}

KeyTypist::~KeyTypist() { Finish(); }

bool KeyTypist::Finish() {
  if (m_thread.joinable()) m_thread.join();
  return m_failedStep.empty();
}

bool WaitUntilInputHandled(HWND window, DWORD timeoutMs) {
  if (!::InvalidateRect(window, nullptr, FALSE)) return !::IsWindow(window);
  return PollUntil([window] { return !::IsWindowVisible(window) || !::GetUpdateRect(window, nullptr, FALSE); },
                   timeoutMs, 5);
}

void KeyTypist::Run() {
  for (const Step& step : m_steps) {
    if (!PollUntil(step.ready, m_stepTimeoutMs, 20)) {
      m_failedStep = step.what;
      return;
    }
    // The window has finished showing: its thread has come to rest in its message loop.
    WaitUntilInputHandled(::GetForegroundWindow(), m_stepTimeoutMs);
    for (WORD key : step.keys) {
      // Each key is handled before the next is typed, as a person would wait: a key that closes
      // a window must not send the next one to the window that closes.
      const HWND target = ::GetForegroundWindow();
      TypeKey(key);
      WaitUntilInputHandled(target, m_stepTimeoutMs);
    }
  }
}

}  // namespace fw_e2e
