#include "win/text_conversion.h"

#include <windows.h>

#include <climits>

namespace fw {
namespace {

std::optional<std::wstring> ToWide(UINT codePage, DWORD flags, std::string_view text) {
  if (text.empty()) return std::wstring();
  if (text.size() > INT_MAX) return std::nullopt;
  const int length = ::MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (::MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), wide.data(), length) != length)
    return std::nullopt;
  return wide;
}

}  // namespace

std::wstring CodePageToWide(unsigned codePage, std::string_view text) {
  return ToWide(codePage, 0, text).value_or(std::wstring());
}

std::optional<std::wstring> StrictCodePageToWide(unsigned codePage, std::string_view text) {
  return ToWide(codePage, MB_ERR_INVALID_CHARS, text);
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

std::string WideToUtf8(std::wstring_view text) { return WideToCodePage(CP_UTF8, text); }

}  // namespace fw
