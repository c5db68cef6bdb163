#include "win/text_conversion.h"

#include <windows.h>

#include <climits>

namespace fw {

std::wstring CodePageToWide(unsigned codePage, std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (::MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length) != length) return {};
  return wide;
}

std::string WideToCodePage(unsigned codePage, std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string narrow(static_cast<std::size_t>(length), '\0');
  if (::WideCharToMultiByte(codePage, 0, text.data(), size, narrow.data(), length, nullptr, nullptr) != length)
    return {};
  return narrow;
}

std::wstring ThreadAnsiToWide(const std::string& text) { return CodePageToWide(CP_THREAD_ACP, text); }

std::string WideToThreadAnsi(const std::wstring& text) { return WideToCodePage(CP_THREAD_ACP, text); }

}  // namespace fw
