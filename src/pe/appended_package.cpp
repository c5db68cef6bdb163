#include "pe/appended_package.h"

#include <windows.h>

#include <optional>

#include "pe/certificate_table.h"
#include "pe/image_size.h"
#include "base/little_endian.h"
#include "win/handles.h"

namespace fw {
namespace {

FileHandle OpenForReading(const std::wstring& path) {
  return FileHandle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

// How far behind e_lfanew the rule can read: the largest optional header and section table.
constexpr std::uint64_t kHeaderReach = kOptionalHeaderOffset + 0xFFFF + kSectionEntrySize * 0xFFFF;

std::optional<ProgramLayout> ReadProgramLengths(const std::wstring& path) {
  FileHandle file = OpenForReading(path);
  if (!file) return std::nullopt;
  ProgramLayout layout;
  if (ReadProgramLayout(file.Get(), layout).Failed()) return std::nullopt;
  return layout;
}

}  // namespace

StepFailure ReadProgramLayout(HANDLE file, ProgramLayout& layout) {
  layout = {};
  LARGE_INTEGER length{};
  if (!::GetFileSizeEx(file, &length)) return StepFailure(L"measuring the updater", ::GetLastError());
  const auto size = static_cast<std::uint64_t>(length.QuadPart);
  layout.fileLength = size;
  KernelHandle mapping(::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return StepFailure(L"mapping the updater's headers", ::GetLastError());
  // Only the headers are read, so no more of the file is mapped than they can reach: a large
  // package behind the image needs no address space (a 32-bit process may have too little).
  std::uint64_t mapped = size;
  if (size >= kPeOffsetField + 4) {
    MappedView start(::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, kPeOffsetField + 4));
    if (!start) return StepFailure(L"reading the updater's headers", ::GetLastError());
    const auto* field = static_cast<const std::uint8_t*>(start.Get()) + kPeOffsetField;
    const std::uint32_t peOffset = ReadLe32(field);
    if (peOffset + kHeaderReach < mapped) mapped = peOffset + kHeaderReach;
  }
  if (mapped != std::size_t(mapped)) return StepFailure(L"reading the updater's headers", ERROR_NOT_ENOUGH_MEMORY);
  MappedView view(::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, std::size_t(mapped)));
  if (!view) return StepFailure(L"reading the updater's headers", ::GetLastError());
  const auto* headers = static_cast<const std::uint8_t*>(view.Get());
  const auto image = ComputeImageSize(headers, std::size_t(mapped));
  layout.imageSize = image ? *image : static_cast<std::uint32_t>(size);
  layout.lengthWithoutCertificate =
      static_cast<std::uint32_t>(LengthWithoutCertificate(headers, std::size_t(mapped), layout.imageSize, size));
  layout.securityEntry = ReadSecurityEntry(headers, std::size_t(mapped));
  return {};
}

std::uint32_t GetImageSize(const std::wstring& path) {
  const auto lengths = ReadProgramLengths(path);
  return lengths ? lengths->imageSize : 0;
}

std::uint32_t GetFileLength(const std::wstring& path) {
  FileHandle file = OpenForReading(path);
  if (!file) return 0;
  return ::GetFileSize(file.Get(), nullptr);
}

std::uint32_t GetLengthWithoutCertificate(const std::wstring& path) {
  const auto lengths = ReadProgramLengths(path);
  return lengths ? lengths->lengthWithoutCertificate : 0;
}

bool HasAppendedPackage(const std::wstring& path) {
  const auto lengths = ReadProgramLengths(path);
  return lengths && lengths->HasPackage();
}

}  // namespace fw
