// A model folder of the package beside the test binary ("<app>Data\FW\<model>\"), made for one
// test and removed with it, so the update procedures find it where the product looks.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "package/app_folder.h"
#include "test_files.h"

namespace fw::update_test {

// Fills and clears a folder on disk for one test. The ModelFolder constructor creates the
// directory, Add, AddFolder and CopyFrom put content in it, and the destructor removes the whole
// tree. PatternBytes supplies repeatable contents to write and compare. The joins in the class
// rely on m_folder ending in a backslash.
inline void WriteBytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
  fw::test::WriteFileBytes(path, bytes);
}

inline std::vector<std::uint8_t> ReadBytes(const std::wstring& path) {
  return fw::test::ReadFileBytes<std::vector<std::uint8_t>>(path);
}

// The low bit is forced on, so no byte is zero. With seed 7 the first bytes are 7, 139 and 13 (262
// + 7 = 269, cut to eight bits).
inline std::vector<std::uint8_t> PatternBytes(std::size_t size, std::uint8_t seed = 7) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = std::uint8_t((i * 131u + seed) | 1u);
  return bytes;
}

class ModelFolder {
 public:
  explicit ModelFolder(std::wstring model) : m_model(std::move(model)) {
    // CreateDirectoryW makes one level per call, so the parents come first; an existing level only
    // makes its call fail, which is ignored.
    const std::wstring data = fw::GetAppFolder() + L"Data";
    ::CreateDirectoryW(data.c_str(), nullptr);
    ::CreateDirectoryW((data + L"\\FW").c_str(), nullptr);
    m_folder = data + L"\\FW\\" + m_model + L"\\";
    ::CreateDirectoryW(m_folder.c_str(), nullptr);
  }
  ~ModelFolder() { DeleteTree(m_folder); }
  // A copy's destructor would delete the folder while the other object still uses it.
  ModelFolder(const ModelFolder&) = delete;
  ModelFolder& operator=(const ModelFolder&) = delete;

  const std::wstring& Model() const { return m_model; }
  const std::wstring& Folder() const { return m_folder; }
  void Add(const std::wstring& name, const std::vector<std::uint8_t>& bytes) { WriteBytes(m_folder + name, bytes); }
  void AddFolder(const std::wstring& name) { ::CreateDirectoryW((m_folder + name).c_str(), nullptr); }
  // Copies the files of a package model folder (such as the sample package's).
  void CopyFrom(const std::wstring& source) {
    WIN32_FIND_DATAW entry{};
    HANDLE search = ::FindFirstFileW((source + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      // Subfolders are skipped, and FALSE lets a copied file replace one of the same name.
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        ::CopyFileW((source + L"\\" + entry.cFileName).c_str(), (m_folder + entry.cFileName).c_str(), FALSE);
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
  }

  // Empties the folder depth first, since RemoveDirectoryW takes only an empty directory. The
  // argument must end in a backslash.
  static void DeleteTree(const std::wstring& folder) {
    WIN32_FIND_DATAW entry{};
    HANDLE search = ::FindFirstFileW((folder + L"*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          DeleteTree(folder + name + L"\\");
        else
          ::DeleteFileW((folder + name).c_str());
      } while (::FindNextFileW(search, &entry));
      ::FindClose(search);
    }
    ::RemoveDirectoryW(folder.c_str());
  }

 private:
  std::wstring m_model;
  std::wstring m_folder;
};

}  // namespace fw::update_test
