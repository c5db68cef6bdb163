// Archives written byte by byte for the tests of the archive reading: every field as a test sets
// it (methods, flags, attributes, CRC-32 and sizes that lie, comments of any length, ZIP64 end
// records, offsets counted from elsewhere), which no archiver would write on request.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fw::test {

struct ZipEntryLayout {
  std::string name;
  std::string data;
  std::uint16_t method = 8;  // 0 stored, 8 deflated; others store the data as it is
  std::uint16_t flags = 0;
  std::uint32_t externalAttributes = 0;
  bool lieAboutCrc = false;     // records a CRC-32 one off
  std::int64_t sizeDelta = 0;   // records an uncompressed size this much off
  bool dataDescriptor = false;  // flag bit 3: zeros in the local header, a descriptor after the data
};

struct ZipLayout {
  ZipLayout(std::vector<ZipEntryLayout> e = {}, std::string c = {}) : entries(std::move(e)), comment(std::move(c)) {}
  std::vector<ZipEntryLayout> entries;
  std::string comment;
  bool zip64 = false;            // ZIP64 end record and locator, the end record's fields saturated
  std::uint64_t offsetBias = 0;  // added to every recorded offset (as `zip -A` adds the stub's size)
};

inline void Put16(std::string& out, std::uint32_t v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}
inline void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
inline void Put64(std::string& out, std::uint64_t v) {
  Put32(out, std::uint32_t(v));
  Put32(out, std::uint32_t(v >> 32));
}

inline std::string RawDeflate(const std::string& data) {
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, uLong(data.size())) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = uInt(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

inline std::string MakeZip(const ZipLayout& layout) {
  std::string out, directory;
  for (const ZipEntryLayout& e : layout.entries) {
    const std::uint32_t offset = std::uint32_t(out.size() + layout.offsetBias);
    const std::string stored = e.method == 8 ? RawDeflate(e.data) : e.data;
    std::uint32_t crc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
    if (e.lieAboutCrc) crc ^= 1;
    const auto size = std::uint32_t(std::int64_t(e.data.size()) + e.sizeDelta);
    const std::uint16_t flags = std::uint16_t(e.flags | (e.dataDescriptor ? 8 : 0));
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, flags);
    Put16(out, e.method);
    Put32(out, 0x58210000);  // a time in 2024
    Put32(out, e.dataDescriptor ? 0 : crc);
    Put32(out, e.dataDescriptor ? 0 : std::uint32_t(stored.size()));
    Put32(out, e.dataDescriptor ? 0 : size);
    Put16(out, std::uint32_t(e.name.size()));
    Put16(out, 0);
    out += e.name;
    out += stored;
    if (e.dataDescriptor) {
      Put32(out, 0x08074b50);
      Put32(out, crc);
      Put32(out, std::uint32_t(stored.size()));
      Put32(out, size);
    }
    Put32(directory, 0x02014b50);
    Put16(directory, 0x031E);  // made by Unix
    Put16(directory, 20);
    Put16(directory, flags);
    Put16(directory, e.method);
    Put32(directory, 0x58210000);
    Put32(directory, crc);
    Put32(directory, std::uint32_t(stored.size()));
    Put32(directory, size);
    Put16(directory, std::uint32_t(e.name.size()));
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put32(directory, e.externalAttributes);
    Put32(directory, offset);
    directory += e.name;
  }
  const std::uint64_t directoryOffset = out.size() + layout.offsetBias;
  out += directory;
  const auto count = std::uint32_t(layout.entries.size());
  if (layout.zip64) {
    const std::uint64_t record = out.size() + layout.offsetBias;
    Put32(out, 0x06064b50);
    Put64(out, 44);
    Put16(out, 45);
    Put16(out, 45);
    Put32(out, 0);
    Put32(out, 0);
    Put64(out, count);
    Put64(out, count);
    Put64(out, directory.size());
    Put64(out, directoryOffset);
    Put32(out, 0x07064b50);
    Put32(out, 0);
    Put64(out, record);
    Put32(out, 1);
  }
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, layout.zip64 ? 0xFFFF : count);
  Put16(out, layout.zip64 ? 0xFFFF : count);
  Put32(out, layout.zip64 ? 0xFFFFFFFF : std::uint32_t(directory.size()));
  Put32(out, layout.zip64 ? 0xFFFFFFFF : std::uint32_t(directoryOffset));
  Put16(out, std::uint32_t(layout.comment.size()));
  out += layout.comment;
  return out;
}

}  // namespace fw::test
