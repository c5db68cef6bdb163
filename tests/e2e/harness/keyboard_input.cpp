#include "keyboard_input.h"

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

void KeyTypist::Run() {
  for (const Step& step : m_steps) {
    const ULONGLONG deadline = ::GetTickCount64() + m_stepTimeoutMs;
    while (!step.ready()) {
      if (::GetTickCount64() > deadline) {
        m_failedStep = step.what;
        return;
      }
      ::Sleep(20);
    }
    ::Sleep(100);  // let the window finish showing, as a person would
    for (WORD key : step.keys) {
      TypeKey(key);
      ::Sleep(80);
    }
  }
}

}  // namespace fw_e2e
