// Texts of windows that may belong to another process.
#pragma once

#include <windows.h>

#include <string>

namespace fw_e2e {

// How long a message to another process may take before the window counts as hung.
// Generous: under an emulated Wine a busy process answers slowly.
constexpr UINT kSendTimeoutMs = 10000;

// The window's text via WM_GETTEXT, which the system copies across processes
// (GetWindowText does not ask another process's controls). Empty on failure.
std::wstring ReadWindowText(HWND window);
std::wstring ReadClassName(HWND window);
// A top-level window's caption as the system keeps it: never waits for the owner,
// so it is safe on a hung window.
std::wstring ReadCaption(HWND window);

// Sends a message with a timeout; false if it failed or timed out.
bool SendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result = nullptr);

std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);

}  // namespace fw_e2e
