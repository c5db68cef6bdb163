#include "pe/certificate_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, whatever the host's order; neither writer checks bounds, so `at` plus the width
// must stay inside the buffer.
void PutU16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
void PutU32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
std::uint32_t GetU32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

constexpr std::size_t kPeOffset = 0x80;
// The optional header follows the 4-byte signature and the 20-byte file header: 0x80 + 24 = 0x98.
constexpr std::size_t kOptional = kPeOffset + 24;

struct Layout {
  std::uint16_t magic;
  std::size_t directories;  // from the optional header
  // Covers the directories' offset plus 16 entries of 8 bytes: 96 + 128 = 224 and 112 + 128 = 240.
  std::uint16_t optionalSize;
};
constexpr Layout kPe32{0x10B, 96, 224};
constexpr Layout kPe32Plus{0x20B, 112, 240};

// Headers as a linker writes them, 0x400 bytes, with a checksum and a security directory entry.
Bytes MakeHeaders(const Layout& layout, std::uint32_t certificateOffset, std::uint32_t certificateSize,
                  std::uint32_t directoryCount = 16) {
  Bytes b(0x400, 0);
  b[0] = 'M';
  b[1] = 'Z';
  PutU32(b, 0x3C, kPeOffset);
  b[kPeOffset] = 'P';
  b[kPeOffset + 1] = 'E';
  PutU16(b, kPeOffset + 20, layout.optionalSize);
  PutU16(b, kOptional, layout.magic);
  PutU32(b, kOptional + 64, 0x1234ABCD);  // CheckSum
  PutU32(b, kOptional + layout.directories - 4, directoryCount);
  // The security directory has index 4, so 32 bytes of entries lie before it; unlike the other
  // directories it holds a file offset, not a memory address.
  PutU32(b, kOptional + layout.directories + 4 * 8, certificateOffset);
  PutU32(b, kOptional + layout.directories + 4 * 8 + 4, certificateSize);
  return b;
}

std::size_t SecurityEntry(const Layout& layout) { return kOptional + layout.directories + 4 * 8; }

TEST(CertificateTable, OnlyATableThatEndsTheFileBehindTheImageCounts) {
  constexpr std::uint32_t kImage = 0x10000;
  struct Case {
    const char* name;
    Layout layout;
    std::uint32_t offset, size;
    std::uint64_t fileLength;
    std::uint32_t directoryCount;
    std::optional<std::uint32_t> certificateAt;  // the table found, by its offset
  };
  // A table counts when its size is not zero, it starts at or after the image's end, and offset
  // plus size equals the file length. The wrapping row shows why that sum needs 64 bits:
  // 0xFFFFFF00 + 0x10100 cut to 32 bits is 0x10000, exactly the file length. Index 4 needs a
  // directory count of at least 5, so 4 is refused although the entry's bytes are there.
  const Case cases[] = {
      {"unsigned PE32", kPe32, 0, 0, kImage, 16, std::nullopt},
      {"unsigned with a package", kPe32, 0, 0, kImage + 5000, 16, std::nullopt},
      {"signed PE32", kPe32, kImage, 0x900, kImage + 0x900, 16, kImage},
      {"signed PE32+", kPe32Plus, kImage, 0x900, kImage + 0x900, 16, kImage},
      {"signed updater: image, package, certificate", kPe32, kImage + 5000, 0x900, kImage + 5000 + 0x900, 16,
       kImage + 5000},
      {"certificate not ending the file", kPe32, kImage, 0x900, kImage + 0x900 + 1, 16, std::nullopt},
      {"certificate ending before the file does", kPe32Plus, kImage, 0x900, kImage + 0x1000, 16, std::nullopt},
      {"entry pointing past the end", kPe32, kImage + 0x100000, 0x900, kImage + 0x900, 16, std::nullopt},
      {"size running past the end", kPe32, kImage, 0xFFFFFFF0u, kImage + 0x900, 16, std::nullopt},
      {"offset and size wrapping in 32 bits", kPe32, 0xFFFFFF00u, 0x100 + kImage, kImage, 16, std::nullopt},
      {"overlapping the image", kPe32, kImage - 0x100, 0x900, kImage - 0x100 + 0x900, 16, std::nullopt},
      {"empty entry ending at the file", kPe32, kImage, 0, kImage, 16, std::nullopt},
      {"too few data directories PE32", kPe32, kImage, 0x900, kImage + 0x900, 4, std::nullopt},
      {"too few data directories PE32+", kPe32Plus, kImage, 0x900, kImage + 0x900, 4, std::nullopt},
      {"just enough data directories", kPe32, kImage, 0x900, kImage + 0x900, 5, kImage},
  };
  for (const Case& c : cases) {
    const Bytes headers = MakeHeaders(c.layout, c.offset, c.size, c.directoryCount);
    const auto table = fw::FindTrailingCertificate(headers.data(), headers.size(), kImage, c.fileLength);
    ASSERT_EQ(table.has_value(), c.certificateAt.has_value()) << c.name;
    if (table) {
      EXPECT_EQ(table->offset, *c.certificateAt) << c.name;
      EXPECT_EQ(table->size, c.size) << c.name;
    }
    // With a table, the length left is its offset: the updater row keeps 65536 + 5000 = 70536
    // bytes, image and package together.
    EXPECT_EQ(fw::LengthWithoutCertificate(headers.data(), headers.size(), kImage, c.fileLength),
              c.certificateAt ? *c.certificateAt : c.fileLength)
        << c.name;
  }
}

TEST(CertificateTable, HeadersThatDoNotHoldTheEntryNameNoCertificate) {
  const Bytes good = MakeHeaders(kPe32Plus, 0x2000, 0x100);
  // The undamaged headers must yield a table first; otherwise the refusals below would prove
  // nothing about the single change made in each copy.
  ASSERT_TRUE(fw::FindTrailingCertificate(good.data(), good.size(), 0x2000, 0x2100));

  struct Case {
    const char* name;
    Bytes bytes;
    std::size_t size;
  };
  Bytes noSignature = good;
  noSignature[kPeOffset] = 'N';
  Bytes unknownMagic = good;
  PutU16(unknownMagic, kOptional, 0x107);
  Bytes shortOptional = good;  // the declared optional header ends before the security entry
  // 112 + 32 = 144 bytes end exactly where the 8-byte entry begins, though the buffer itself goes
  // on.
  PutU16(shortOptional, kPeOffset + 20, std::uint16_t(kPe32Plus.directories + 4 * 8));
  Bytes farPeOffset = good;
  // Adding 24 to this offset in 32 bits wraps to 8, which would pass for a place inside the
  // buffer.
  PutU32(farPeOffset, 0x3C, 0xFFFFFFF0u);
  const Case cases[] = {
      {"no PE signature", noSignature, noSignature.size()},
      {"unknown optional header", unknownMagic, unknownMagic.size()},
      {"optional header too short", shortOptional, shortOptional.size()},
      {"e_lfanew far past the end", farPeOffset, farPeOffset.size()},
      {"cut inside the security entry", good, SecurityEntry(kPe32Plus) + 7},
      {"cut before the PE header", good, 0x40},
      {"nothing", good, 0},
  };
  for (const Case& c : cases) {
    // An exact copy, so the sanitizer sees any read beyond `size`.
    const Bytes exact(c.bytes.begin(), c.bytes.begin() + c.size);
    EXPECT_FALSE(fw::FindTrailingCertificate(exact.data(), exact.size(), 0x2000, 0x2100)) << c.name;
    EXPECT_EQ(fw::LengthWithoutCertificate(exact.data(), exact.size(), 0x2000, 0x2100), 0x2100u) << c.name;
    Bytes cleared = exact;
    EXPECT_FALSE(fw::ClearSignatureFields(cleared.data(), cleared.size())) << c.name;
    // A refusal must write nothing at all: in the row cut inside the entry the checksum is still
    // within reach, yet it has to stay.
    EXPECT_EQ(cleared, exact) << c.name;
  }
}

TEST(CertificateTable, ClearingTouchesOnlyTheChecksumAndTheSecurityEntry) {
  for (const Layout& layout : {kPe32, kPe32Plus}) {
    Bytes headers = MakeHeaders(layout, 0x3000, 0x800);
    // Neighbouring directories (resources before, relocations after) stay.
    PutU32(headers, SecurityEntry(layout) - 8, 0xAAAAAAAA);
    PutU32(headers, SecurityEntry(layout) + 8, 0xBBBBBBBB);
    Bytes expected = headers;
    for (std::size_t i = 0; i < 4; ++i) expected[kOptional + 64 + i] = 0;
    for (std::size_t i = 0; i < 8; ++i) expected[SecurityEntry(layout) + i] = 0;
    ASSERT_TRUE(fw::ClearSignatureFields(headers.data(), headers.size())) << layout.magic;
    EXPECT_EQ(headers, expected) << layout.magic;
    EXPECT_EQ(GetU32(headers, SecurityEntry(layout) - 8), 0xAAAAAAAAu);
    // 0x3000 + 0x800 = 0x3800 would match the file length, so it is the zeroed entry that makes
    // the search come back empty.
    EXPECT_FALSE(fw::FindTrailingCertificate(headers.data(), headers.size(), 0x3000, 0x3800)) << layout.magic;
  }
}

// The security directory entry as the headers state it: the table's offset and size in either
// header kind, an empty table for an unsigned program, nothing where no headers are.
TEST(CertificateTable, TheSecurityEntryIsReadAsTheHeadersStateIt) {
  struct Case {
    const char* name;
    Bytes headers;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> entry;
  };
  const Case cases[] = {
      {"a signed program", MakeHeaders(kPe32, 0x20000, 0x800), std::make_pair(0x20000u, 0x800u)},
      {"the other header kind", MakeHeaders(kPe32Plus, 0x20008, 0x7F8), std::make_pair(0x20008u, 0x7F8u)},
      {"an unsigned program", MakeHeaders(kPe32, 0, 0), std::make_pair(0u, 0u)},
      {"no program at all", Bytes(0x400, 0), std::nullopt},
      {"headers cut short", Bytes(0x40, 0), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto entry = fw::ReadSecurityEntry(c.headers.data(), c.headers.size());
    ASSERT_EQ(entry.has_value(), c.entry.has_value()) << c.name;
    if (entry) {
      EXPECT_EQ(std::make_pair(entry->offset, entry->size), *c.entry) << c.name;
    }
  }
}

}  // namespace
