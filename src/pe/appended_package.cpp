#include "pe/appended_package.h"

#include <windows.h>

#include <optional>

#include "pe/certificate_table.h"
#include "pe/image_size.h"
#include "base/little_endian.h"
#include "win/handles.h"
#include "win/last_call_failure.h"

namespace fw {
namespace {

// How far behind e_lfanew the rule can read: the largest optional header and section table.
constexpr std::uint64_t kHeaderReach = kOptionalHeaderOffset + 0xFFFF + kSectionEntrySize * 0xFFFF;

}  // namespace

// The caller opened `file` through the file-system layer, where fault injection reaches it. The
// size and the mapping of the open handle have no kind in that layer, so they are asked here
// directly, each failure captured at its call.
StepFailure ReadProgramLayout(HANDLE file, ProgramLayout& layout) {
  layout = {};
  LARGE_INTEGER length{};
  if (!::GetFileSizeEx(file, &length)) return LastCallFailure(L"measuring the updater");
  const auto size = static_cast<std::uint64_t>(length.QuadPart);
  layout.fileLength = size;
  KernelHandle mapping(::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return LastCallFailure(L"mapping the updater's headers");
  // Only the headers are read, so no more of the file is mapped than they can reach: a large
  // package behind the image needs no address space (a 32-bit process may have too little).
  std::uint64_t mapped = size;
  if (size >= kPeOffsetField + 4) {
    MappedView start(::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, kPeOffsetField + 4));
    if (!start) return LastCallFailure(L"reading the updater's headers");
    const auto* field = static_cast<const std::uint8_t*>(start.Get()) + kPeOffsetField;
    const std::uint32_t peOffset = ReadLe32(field);
    if (peOffset + kHeaderReach < mapped) mapped = peOffset + kHeaderReach;
  }
  if (mapped != std::size_t(mapped)) return StepFailure(L"reading the updater's headers", ERROR_NOT_ENOUGH_MEMORY);
  MappedView view(::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, std::size_t(mapped)));
  if (!view) return LastCallFailure(L"reading the updater's headers");
  const auto* headers = static_cast<const std::uint8_t*>(view.Get());
  const auto image = ComputeImageSize(headers, std::size_t(mapped));
  layout.imageSize = image ? *image : static_cast<std::uint32_t>(size);
  layout.lengthWithoutCertificate =
      static_cast<std::uint32_t>(LengthWithoutCertificate(headers, std::size_t(mapped), layout.imageSize, size));
  layout.securityEntry = ReadSecurityEntry(headers, std::size_t(mapped));
  return {};
}

}  // namespace fw
