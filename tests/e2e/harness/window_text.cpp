/*
 * Reads window texts and converts between UTF-16 and UTF-8. ReadWindowText asks the window itself
 * through SendWithTimeout, which bounds the wait, while ReadCaption takes what the system has
 * stored.
 */
#include "window_text.h"

#include <algorithm>
#include <vector>

namespace fw_e2e {

bool SendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result) {
  DWORD_PTR value = 0;
  // SMTO_ABORTIFHUNG gives up early on a thread the system already considers hung, without using
  // the full timeout.
  LRESULT ok = SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &value);
  if (result) *result = value;
  return ok != 0;
}

std::wstring ReadWindowText(HWND window) {
  DWORD_PTR length = 0;
  if (!SendWithTimeout(window, WM_GETTEXTLENGTH, 0, 0, &length)) return {};
  // WM_GETTEXTLENGTH leaves out the terminator but the size passed with WM_GETTEXT includes it, so
  // a text of 5 characters needs a buffer of 6.
  std::vector<wchar_t> buffer(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendWithTimeout(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), &copied)) return {};
  // The text may change between the two messages; the smaller count keeps the result within the
  // characters that were asked for.
  return std::wstring(buffer.data(), std::min<size_t>(copied, length));
}

std::wstring ReadClassName(HWND window) {
  wchar_t name[256] = {};
  int length = GetClassNameW(window, name, 256);
  return std::wstring(name, length > 0 ? length : 0);
}

std::wstring ReadCaption(HWND window) {
  int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  std::vector<wchar_t> buffer(length + 1, L'\0');
  int copied = GetWindowTextW(window, buffer.data(), length + 1);
  return std::wstring(buffer.data(), copied > 0 ? copied : 0);
}

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  // The first call only measures. Because the length is passed explicitly, no terminator is
  // counted and embedded nulls are converted like other characters.
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size : 0, '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring FromUtf8(const std::string& text) {
  if (text.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(size > 0 ? size : 0, L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

}  // namespace fw_e2e
