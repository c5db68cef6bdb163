#include "pe/certificate_table.h"

#include <cstring>

#include "pe/image_size.h"
#include "base/little_endian.h"

namespace fw {
namespace {

constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::size_t kChecksumInOptional = 64;  // the same in both optional-header kinds
constexpr std::size_t kSecurityDirectoryIndex = 4;
constexpr std::size_t kDirectoryEntrySize = 8;

struct OptionalHeaderLayout {
  std::size_t directoryCountField;
  std::size_t directories;
};
constexpr OptionalHeaderLayout kPe32Layout{92, 96};
constexpr OptionalHeaderLayout kPe32PlusLayout{108, 112};

}  // namespace

std::optional<SignatureFieldOffsets> FindSignatureFields(const std::uint8_t* data, std::size_t size) {
  std::uint32_t peOffset = 0, signature = 0;
  std::uint16_t optionalSize = 0, magic = 0;
  if (!ReadLe32(data, size, kPeOffsetField, peOffset) || !ReadLe32(data, size, peOffset, signature) ||
      signature != kPeSignature)
    return std::nullopt;
  const std::uint64_t optional = std::uint64_t(peOffset) + kOptionalHeaderOffset;
  if (!ReadLe16(data, size, std::uint64_t(peOffset) + kOptionalHeaderSizeOffset, optionalSize) ||
      !ReadLe16(data, size, optional, magic))
    return std::nullopt;
  OptionalHeaderLayout layout{};
  if (magic == kPe32Magic)
    layout = kPe32Layout;
  else if (magic == kPe32PlusMagic)
    layout = kPe32PlusLayout;
  else
    return std::nullopt;

  std::uint32_t directoryCount = 0;
  if (!ReadLe32(data, size, optional + layout.directoryCountField, directoryCount) ||
      directoryCount <= kSecurityDirectoryIndex)
    return std::nullopt;
  const std::uint64_t entry = optional + layout.directories + kSecurityDirectoryIndex * kDirectoryEntrySize;
  // The entry must lie inside the optional header the file declares, and inside the bytes.
  if (entry + kDirectoryEntrySize > optional + optionalSize || entry + kDirectoryEntrySize > size) return std::nullopt;
  return SignatureFieldOffsets{optional + kChecksumInOptional, entry};
}

std::optional<CertificateTable> FindTrailingCertificate(const std::uint8_t* data, std::size_t size,
                                                        std::uint64_t imageSize, std::uint64_t fileLength) {
  const auto fields = FindSignatureFields(data, size);
  if (!fields) return std::nullopt;
  CertificateTable table;
  ReadLe32(data, size, fields->securityEntry, table.offset);
  ReadLe32(data, size, fields->securityEntry + 4, table.size);
  if (table.size == 0 || table.offset < imageSize) return std::nullopt;
  if (std::uint64_t(table.offset) + table.size != fileLength) return std::nullopt;
  return table;
}

std::optional<CertificateTable> ReadSecurityEntry(const std::uint8_t* data, std::size_t size) {
  const auto fields = FindSignatureFields(data, size);
  if (!fields) return std::nullopt;
  CertificateTable table;
  ReadLe32(data, size, fields->securityEntry, table.offset);
  ReadLe32(data, size, fields->securityEntry + 4, table.size);
  return table;
}

std::uint64_t LengthWithoutCertificate(const std::uint8_t* data, std::size_t size, std::uint64_t imageSize,
                                       std::uint64_t fileLength) {
  const auto table = FindTrailingCertificate(data, size, imageSize, fileLength);
  return table ? table->offset : fileLength;
}

bool ClearSignatureFields(std::uint8_t* headers, std::size_t size) {
  const auto fields = FindSignatureFields(headers, size);
  if (!fields) return false;
  std::memset(headers + fields->checksum, 0, 4);
  std::memset(headers + fields->securityEntry, 0, kDirectoryEntrySize);
  return true;
}

}  // namespace fw
