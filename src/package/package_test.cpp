#include "package/package_test.h"

#include <windows.h>

#include "package/image_size.h"
#include "win/handles.h"

namespace fw {
namespace {

FileHandle OpenForReading(const std::wstring& path) {
  return FileHandle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

std::uint32_t GetImageSize(const std::wstring& path) {
  FileHandle file = OpenForReading(path);
  if (!file) return 0;
  KernelHandle mapping(::CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return 0;
  MappedView view(::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
  if (!view) return 0;
  LARGE_INTEGER length{};
  if (!::GetFileSizeEx(file.Get(), &length)) return 0;
  const auto size = static_cast<std::size_t>(length.QuadPart);
  const auto image = ComputeImageSize(static_cast<const std::uint8_t*>(view.Get()), size);
  return image ? *image : static_cast<std::uint32_t>(length.QuadPart);
}

std::uint32_t GetFileLength(const std::wstring& path) {
  FileHandle file = OpenForReading(path);
  if (!file) return 0;
  return ::GetFileSize(file.Get(), nullptr);
}

bool HasAppendedPackage(const std::wstring& path) { return GetFileLength(path) != GetImageSize(path); }

}  // namespace fw
