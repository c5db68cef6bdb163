// Small file helpers for the Windows tests: scratch folders, whole-file reads and writes, tree
// listings, and a temporary %TEMP%.
#pragma once
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "win/handles.h"

namespace fw::test {

// The whole file, or nothing when it cannot be opened. Other handles on the file (a finished
// program's output file still held by a child it started) do not stop the read. `Bytes` is any
// contiguous container of a byte type (std::vector<char>, std::vector<std::uint8_t>, std::string).
template <typename Bytes = std::vector<char>>
Bytes ReadFileBytes(const std::wstring& path) {
  Bytes bytes;
  fw::FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return bytes;
  bytes.resize(::GetFileSize(file.Get(), nullptr));
  DWORD read = 0;
  if (!bytes.empty()) ::ReadFile(file.Get(), bytes.data(), DWORD(bytes.size()), &read, nullptr);
  bytes.resize(read);
  return bytes;
}

template <typename Bytes>
bool WriteFileBytes(const std::wstring& path, const Bytes& bytes) {
  fw::FileHandle file(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  const BOOL ok = bytes.empty() || ::WriteFile(file.Get(), bytes.data(), DWORD(bytes.size()), &written, nullptr);
  return ok && written == bytes.size();
}

inline bool WriteText(const std::wstring& path, const std::string& text) { return WriteFileBytes(path, text); }

inline bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Removes a tree the plain way, for cleaning up after a test (links are not followed).
inline void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  fw::FindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
  if (find) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveTree(path);
      } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        ::RemoveDirectoryW(path.c_str());
      } else {
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(path.c_str());
      }
    } while (::FindNextFileW(find.Get(), &data));
  }
  ::RemoveDirectoryW(folder.c_str());
}

// A fresh, empty folder under the temporary folder, removed again with the object.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::wstring& name) {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    m_path = std::wstring(temp) + L"fw-test-" + name;
    RemoveTree(m_path);
    ::CreateDirectoryW(m_path.c_str(), nullptr);
  }
  ~ScratchFolder() { RemoveTree(m_path); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::wstring& Path() const { return m_path; }
  std::wstring operator/(const std::wstring& relative) const { return m_path + L"\\" + relative; }
  std::wstring Sub(const std::wstring& name) const { return *this / name; }
  std::wstring MakeSub(const std::wstring& name) const {
    ::CreateDirectoryW(Sub(name).c_str(), nullptr);
    return Sub(name);
  }

 private:
  std::wstring m_path;
};

// Every file and folder below `root`: relative path (backslashes, folders ending in one) to
// its bytes (empty for folders).
inline void ListTree(const std::wstring& root, const std::wstring& relative,
                     std::map<std::wstring, std::vector<char>>& out) {
  WIN32_FIND_DATAW data;
  const std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
  fw::FindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
  if (!find) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring entry = relative.empty() ? name : relative + L"\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out[entry + L"\\"] = {};
      ListTree(root, entry, out);
    } else {
      out[entry] = ReadFileBytes(root + L"\\" + entry);
    }
  } while (::FindNextFileW(find.Get(), &data));
}

inline std::map<std::wstring, std::vector<char>> ListTree(const std::wstring& root) {
  std::map<std::wstring, std::vector<char>> out;
  ListTree(root, L"", out);
  return out;
}

// Copies the files and folders below `from` into `to` (made where missing).
inline void CopyTree(const std::wstring& from, const std::wstring& to) {
  ::CreateDirectoryW(to.c_str(), nullptr);
  for (const auto& [relative, bytes] : ListTree(from)) {
    if (!relative.empty() && relative.back() == L'\\')
      ::CreateDirectoryW((to + L"\\" + relative).c_str(), nullptr);
    else
      WriteFileBytes(to + L"\\" + relative, bytes);
  }
}

inline std::string ReadText(const std::wstring& path) { return ReadFileBytes<std::string>(path); }

// Points %TEMP% and %TMP% of this process at `folder` for the life of the object.
class ScopedTempFolder {
 public:
  explicit ScopedTempFolder(const std::wstring& folder) {
    for (const wchar_t* name : {L"TEMP", L"TMP"}) {
      wchar_t value[MAX_PATH] = {};
      ::GetEnvironmentVariableW(name, value, MAX_PATH);
      m_saved.emplace_back(name, value);
      ::SetEnvironmentVariableW(name, folder.c_str());
    }
  }
  ~ScopedTempFolder() {
    for (const auto& [name, value] : m_saved) ::SetEnvironmentVariableW(name.c_str(), value.c_str());
  }
  ScopedTempFolder(const ScopedTempFolder&) = delete;
  ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

 private:
  std::vector<std::pair<std::wstring, std::wstring>> m_saved;
};

inline std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? char(c) : '?';
  return out;
}

}  // namespace fw::test
