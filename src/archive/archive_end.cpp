#include "archive/archive_end.h"

#include <algorithm>

#include <vector>

#include "base/little_endian.h"

namespace fw {
namespace {

// The zero bytes a signing tool may put between an archive and the certificate behind it.
constexpr int kMaxSigningPadding = 7;

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kDirectorySignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint64_t kEndSize = 22;
constexpr std::uint64_t kMaxComment = 0xFFFF;
constexpr std::uint64_t kLocatorSize = 20;
constexpr std::uint64_t kZip64EndSize = 56;  // without its extensible data

std::uint64_t ReadLe64(const std::uint8_t* p) { return ReadLe32(p) | std::uint64_t(ReadLe32(p + 4)) << 32; }

bool ReadExactly(ArchiveBytes& bytes, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  return offset <= bytes.Length() && bytes.Length() - offset >= size && bytes.Read(offset, out, size) == size;
}

bool SignatureAt(ArchiveBytes& bytes, std::uint64_t offset, std::uint32_t signature) {
  std::uint8_t field[4];
  return ReadExactly(bytes, offset, field, 4) && ReadLe32(field) == signature;
}

ArchiveEndSearch Fault(std::string reason) { return {std::nullopt, std::move(reason)}; }

// The ZIP64 end record that ends where its locator at `locator` begins: where the locator
// says (its offset counted from the window's or from the file's start), or right before it.
std::optional<std::uint64_t> FindZip64Record(ArchiveBytes& bytes, std::uint64_t locator, std::uint64_t recorded,
                                             std::uint64_t bytesBefore) {
  std::vector<std::uint64_t> candidates{recorded};
  if (recorded >= bytesBefore) candidates.push_back(recorded - bytesBefore);
  if (locator >= kZip64EndSize) candidates.push_back(locator - kZip64EndSize);
  for (std::uint64_t at : candidates) {
    std::uint8_t head[12];
    if (at >= locator || locator - at < kZip64EndSize) continue;
    if (!ReadExactly(bytes, at, head, sizeof head) || ReadLe32(head) != kZip64EndSignature) continue;
    if (ReadLe64(head + 4) == locator - at - 12) return at;
  }
  return std::nullopt;
}

}  // namespace

ArchiveEndSearch FindArchiveEnd(ArchiveBytes& bytes, std::uint64_t bytesBefore) {
  const std::uint64_t length = bytes.Length();
  if (length < kEndSize) return Fault("has no end of central directory record");
  const std::uint64_t tailSize = length < kEndSize + kMaxComment ? length : kEndSize + kMaxComment;
  const std::uint64_t tailStart = length - tailSize;
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(tailSize));
  if (bytes.Read(tailStart, tail.data(), tail.size()) != tail.size()) return Fault("could not be read");

  // The last signature whose comment runs exactly to the window's end: a comment may itself
  // hold the signature's bytes, and a record cut short is none. Signing pads a file to a multiple
  // of eight bytes before its certificate, so up to seven zero bytes may follow the comment; an
  // exact match is preferred.
  std::optional<std::size_t> found;
  for (int padding = 0; padding <= kMaxSigningPadding && !found; ++padding) {
    if (std::uint64_t(padding) + kEndSize > tailSize) break;
    const std::uint8_t* paddingBytes = tail.data() + std::size_t(tailSize) - std::size_t(padding);
    if (std::any_of(paddingBytes, paddingBytes + padding, [](std::uint8_t b) { return b != 0; })) break;
    for (std::size_t at = std::size_t(tailSize - kEndSize) - std::size_t(padding) + 1; at-- > 0;) {
      if (ReadLe32(tail.data() + at) != kEndSignature) continue;
      if (ReadLe16(tail.data() + at + 20) == tailSize - at - kEndSize - std::uint64_t(padding)) {
        found = at;
        break;
      }
    }
  }
  if (!found) return Fault("has no end of central directory record");
  const std::uint8_t* record = tail.data() + *found;
  ArchiveEnd end;
  end.endRecord = tailStart + *found;
  end.commentLength = ReadLe16(record + 20);
  const std::uint16_t disk = ReadLe16(record + 4), directoryDisk = ReadLe16(record + 6);
  const std::uint16_t onDisk = ReadLe16(record + 8);
  end.entries = ReadLe16(record + 10);
  end.directorySize = ReadLe32(record + 12);
  std::uint64_t directoryOffset = ReadLe32(record + 16);

  std::uint64_t anchor = end.endRecord;  // the records the central directory ends at
  if (end.endRecord >= kLocatorSize && SignatureAt(bytes, end.endRecord - kLocatorSize, kZip64LocatorSignature)) {
    std::uint8_t locator[kLocatorSize];
    end.zip64Locator = end.endRecord - kLocatorSize;
    if (!ReadExactly(bytes, end.zip64Locator, locator, sizeof locator)) return Fault("could not be read");
    if (ReadLe32(locator + 4) != 0 || ReadLe32(locator + 16) != 1) return Fault("spans several disks");
    end.recordedZip64Offset = ReadLe64(locator + 8);
    const auto zip64 = FindZip64Record(bytes, end.zip64Locator, end.recordedZip64Offset, bytesBefore);
    if (!zip64) return Fault("has a ZIP64 locator but no ZIP64 end record");
    std::uint8_t fields[kZip64EndSize];
    if (!ReadExactly(bytes, *zip64, fields, sizeof fields)) return Fault("could not be read");
    if (ReadLe32(fields + 16) != 0 || ReadLe32(fields + 20) != 0) return Fault("spans several disks");
    if (ReadLe64(fields + 24) != ReadLe64(fields + 32)) return Fault("spans several disks");
    end.zip64 = true;
    end.zip64Record = *zip64;
    end.entries = ReadLe64(fields + 32);
    end.directorySize = ReadLe64(fields + 40);
    directoryOffset = ReadLe64(fields + 48);
    anchor = *zip64;
  } else if (disk != 0 || directoryDisk != 0 || onDisk != end.entries) {
    return Fault("spans several disks");
  }

  // The central directory ends where the end records begin: that fixes where it starts in the
  // window, and so from where the archive's offsets count (Info-ZIP's "extra bytes").
  if (end.directorySize > anchor) return Fault("records a central directory larger than the archive");
  if (end.entries > end.directorySize / 46) return Fault("records more entries than its central directory holds");
  end.directoryStart = anchor - end.directorySize;
  if (directoryOffset > std::uint64_t(INT64_MAX)) return Fault("records its central directory out of reach");
  end.origin = std::int64_t(end.directoryStart) - std::int64_t(directoryOffset);
  if (end.origin < 0 && std::uint64_t(-end.origin) > bytesBefore)
    return Fault("records offsets before the start of its file");
  if (end.entries == 0) return {end, {}};

  if (!SignatureAt(bytes, end.directoryStart, kDirectorySignature))
    return Fault("has no central directory where its end record says");
  // The first entry's local header must be where the offsets, counted from that origin, put it:
  // the check Info-ZIP makes before it trusts them. An offset kept in a ZIP64 field is left to
  // the entry's own reading, which checks every local header.
  std::uint8_t field[4];
  if (!ReadExactly(bytes, end.directoryStart + 42, field, 4)) return Fault("could not be read");
  const std::uint32_t firstLocal = ReadLe32(field);
  if (firstLocal != 0xFFFFFFFF) {
    const std::int64_t at = end.origin + std::int64_t(firstLocal);
    if (at < 0 || !SignatureAt(bytes, std::uint64_t(at), kLocalSignature))
      return Fault("has no local header where its central directory says");
  }
  return {end, {}};
}

}  // namespace fw
