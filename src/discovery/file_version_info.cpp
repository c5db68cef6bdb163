#include "discovery/file_version_info.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

#include "win/handles.h"

namespace fw {

const wchar_t* const CFileVersionInfo::kKeys[kKeyCount] = {
    L"Comments",        L"CompanyName",      L"FileDescription", L"FileVersion", L"InternalName",   L"LegalCopyright",
    L"LegalTrademarks", L"OriginalFilename", L"PrivateBuild",    L"ProductName", L"ProductVersion", L"SpecialBuild"};

namespace {

// The version functions, from the system folder's version.dll, loaded on first use and kept
// for the process (the tool imports no library that is not a known system one).
struct VersionFunctions {
  using SizeFn = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
  using InfoFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
  using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);
  LibraryHandle library;
  SizeFn getSize = nullptr;
  InfoFn getInfo = nullptr;
  QueryFn query = nullptr;

  VersionFunctions() {
    library.Reset(::LoadLibraryExW(L"version.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!library) return;
    getSize =
        reinterpret_cast<SizeFn>(reinterpret_cast<void*>(::GetProcAddress(library.Get(), "GetFileVersionInfoSizeW")));
    getInfo = reinterpret_cast<InfoFn>(reinterpret_cast<void*>(::GetProcAddress(library.Get(), "GetFileVersionInfoW")));
    query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(::GetProcAddress(library.Get(), "VerQueryValueW")));
  }
  bool Usable() const { return getSize && getInfo && query; }
};

const VersionFunctions& Version() {
  static const VersionFunctions functions;
  return functions;
}

constexpr size_t kValueBufferChars = 1024;

}  // namespace

bool CFileVersionInfo::Open(const std::wstring& path) {
  m_strFileName = path;
  for (std::wstring& value : m_values) value.clear();
  const VersionFunctions& version = Version();
  if (!version.Usable()) return false;
  DWORD ignored = 0;
  const DWORD size = version.getSize(path.c_str(), &ignored);
  if (size == 0) return false;
  std::vector<unsigned char> block(size, 0);
  if (!version.getInfo(path.c_str(), 0, size, block.data())) return false;

  void* translation = nullptr;
  UINT translationBytes = 0;
  if (!version.query(block.data(), L"\\VarFileInfo\\Translation", &translation, &translationBytes) ||
      translation == nullptr || translationBytes < sizeof(DWORD))
    return false;
  // The first translation only: low word the language, high word the code page.
  DWORD first = 0;
  std::memcpy(&first, translation, sizeof(first));
  const unsigned language = LOWORD(first), codePage = HIWORD(first);

  for (int index = 0; index < kKeyCount; ++index) {
    wchar_t query[256];
    std::swprintf(query, 256, L"\\StringFileInfo\\%04x%04x\\%ls", language, codePage, kKeys[index]);
    void* text = nullptr;
    UINT length = 0;
    version.query(block.data(), query, &text, &length);
    if (length == 0 || text == nullptr) continue;
    // Values are taken up to 1023 characters (the copy buffer), and up to their first NUL.
    const size_t count = length < kValueBufferChars ? length : kValueBufferChars - 1;
    const wchar_t* chars = static_cast<const wchar_t*>(text);
    const wchar_t* end = std::find(chars, chars + count, L'\0');
    m_values[static_cast<size_t>(index)].assign(chars, end);
  }
  return true;
}

}  // namespace fw
