// A program file mapped as an image, as the loader maps a program it starts: it stands for the
// running program's own image where a test cannot start the updater it checks. Like a running
// image, the file cannot be written while the mapping lives; it can be renamed.
#pragma once
#include <windows.h>

#include <string>

namespace fw::test {

class MappedImage {
 public:
  explicit MappedImage(const std::wstring& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_EXECUTE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    m_mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY | SEC_IMAGE, 0, 0, nullptr);
    ::CloseHandle(file);  // the mapping keeps the file
    if (m_mapping) m_view = ::MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 0);
  }
  ~MappedImage() {
    if (m_view) ::UnmapViewOfFile(m_view);
    if (m_mapping) ::CloseHandle(m_mapping);
  }
  MappedImage(const MappedImage&) = delete;
  MappedImage& operator=(const MappedImage&) = delete;
  const void* Base() const { return m_view; }

 private:
  HANDLE m_mapping = nullptr;
  void* m_view = nullptr;
};

}  // namespace fw::test
