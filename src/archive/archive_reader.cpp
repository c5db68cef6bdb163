#include "archive/archive_reader.h"

#include <unzip.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "archive/archive_end.h"
#include "archive/entry_check.h"

namespace fw {
namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;
constexpr std::uint64_t kEndSize = 22;

// The archive as the ZIP library is shown it: from the archive's own offset 0 (which may lie
// before the window, for offsets counted from the file's start) to the end record's fixed part.
// The comment is left out, so the library's own search, which looks back only 65,535 bytes,
// finds the record found here. Bytes before the window read as zeros: no signature is found
// there, so nothing is read from the program image in front of a package. Where the ZIP64 locator records the ZIP64 end
// record elsewhere than the offsets' origin puts it, the view shows the offset that leads to it.
struct LibraryView {
  ArchiveBytes* bytes = nullptr;
  std::int64_t origin = 0;  // window offset of view offset 0
  std::uint64_t length = 0;
  std::uint64_t position = 0;
  std::optional<std::uint64_t> patchAt;  // view offset of the locator's offset field
  std::uint8_t patch[8] = {};
};

voidpf OpenView(voidpf opaque, const void*, int) { return opaque; }

uLong ReadView(voidpf, voidpf stream, void* buffer, uLong size) {
  auto& view = *static_cast<LibraryView*>(stream);
  if (view.position >= view.length) return 0;
  const std::uint64_t left = view.length - view.position;
  const std::size_t want = size < left ? std::size_t(size) : std::size_t(left);
  std::size_t done = 0;
  const std::int64_t at = std::int64_t(view.position) + view.origin;
  if (at < 0) {
    const std::uint64_t before = std::uint64_t(-at);
    done = before < want ? std::size_t(before) : want;
    std::memset(buffer, 0, done);
  }
  if (done < want)
    done += view.bytes->Read(std::uint64_t(at + std::int64_t(done)), static_cast<std::uint8_t*>(buffer) + done,
                             want - done);
  if (view.patchAt) {
    for (std::size_t i = 0; i < 8; ++i) {
      const std::uint64_t p = *view.patchAt + i;
      if (p >= view.position && p < view.position + done)
        static_cast<std::uint8_t*>(buffer)[p - view.position] = view.patch[i];
    }
  }
  view.position += done;
  return uLong(done);
}

uLong WriteView(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T TellView(voidpf, voidpf stream) { return static_cast<LibraryView*>(stream)->position; }

long SeekView(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto& view = *static_cast<LibraryView*>(stream);
  std::uint64_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR)
    base = view.position;
  else if (origin == ZLIB_FILEFUNC_SEEK_END)
    base = view.length;
  else if (origin != ZLIB_FILEFUNC_SEEK_SET)
    return -1;
  if (offset > view.length || base > view.length - offset) return -1;
  view.position = base + offset;
  return 0;
}

int CloseView(voidpf, voidpf) { return 0; }

int ViewError(voidpf, voidpf stream) { return static_cast<LibraryView*>(stream)->bytes->Error() != 0; }

struct LibraryArchive {
  unzFile zip = nullptr;
  ~LibraryArchive() {
    if (zip) unzClose(zip);
  }
};

std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", unsigned(value));
  return text;
}

// The fault of the archive as a whole; a read that failed is the reason when there was one.
ArchiveReading ArchiveFault(const ArchiveBytes& bytes, std::string reason) {
  ArchiveReading reading;
  if (bytes.Error()) {
    reading.reason = "could not be read";
    reading.systemError = bytes.Error();
  } else {
    reading.reason = std::move(reason);
  }
  return reading;
}

ArchiveReading EntryFault(const ArchiveBytes& bytes, std::string name, std::string reason) {
  ArchiveReading reading = ArchiveFault(bytes, std::move(reason));
  if (!reading.systemError) reading.entryName = std::move(name);
  return reading;
}

// The current entry's record and name; false when the library cannot read them.
bool CurrentEntry(unzFile zip, unz_file_info64& info, std::string& name) {
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  name.assign(info.size_filename, '\0');
  return unzGetCurrentFileInfo64(zip, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) == UNZ_OK;
}

// Decodes the current entry into the sink and checks what came out against the central
// directory's CRC-32 and size. The library is never asked for raw data: it would hand an
// undecoded stream on as the entry and check no CRC.
ArchiveReading CopyEntry(ArchiveBytes& bytes, unzFile zip, const unz_file_info64& info, const std::string& name,
                         EntrySink& sink) {
  ArchiveReading reading;
  const int opened = unzOpenCurrentFile(zip);
  if (opened != UNZ_OK) {
    reading =
        EntryFault(bytes, name,
                   opened == UNZ_BADZIPFILE ? "has a local header that does not match its central directory record"
                                            : "could not be opened (it is damaged)");
  }
  std::uint32_t crc = std::uint32_t(crc32(0, nullptr, 0));
  std::uint64_t total = 0;
  std::vector<std::uint8_t> buffer(kCopyChunk);
  while (opened == UNZ_OK && !reading.Failed()) {
    const int read = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()));
    if (read == 0) break;
    if (read < 0) {
      reading = EntryFault(bytes, name, "does not decode (its data is damaged)");
      break;
    }
    crc = std::uint32_t(crc32(crc, buffer.data(), uInt(read)));
    total += std::uint64_t(read);
    reading.sinkFailure = sink.Write(buffer.data(), std::size_t(read));
  }
  StepFailure ended = sink.End();
  if (!reading.Failed() && ended.Failed()) reading.sinkFailure = std::move(ended);
  if (opened == UNZ_OK) unzCloseCurrentFile(zip);  // its own CRC check is repeated below, in every case
  if (reading.Failed()) return reading;
  if (total != info.uncompressed_size)
    return EntryFault(bytes, name,
                      "holds " + std::to_string(total) + " bytes, not the " + std::to_string(info.uncompressed_size) +
                          " its central directory records");
  if (crc != info.crc)
    return EntryFault(
        bytes, name,
        "does not match its CRC-32 (" + Hex32(std::uint32_t(info.crc)) + " recorded, " + Hex32(crc) + " read)");
  return reading;
}

}  // namespace

ArchiveReading ReadArchive(ArchiveBytes& bytes, std::uint64_t bytesBefore, EntrySink& sink) {
  const ArchiveEndSearch search = FindArchiveEnd(bytes, bytesBefore);
  if (!search.end) return ArchiveFault(bytes, search.reason);
  const ArchiveEnd& end = *search.end;

  LibraryView view;
  view.bytes = &bytes;
  view.origin = end.origin;
  view.length = std::uint64_t(std::int64_t(end.endRecord + kEndSize) - end.origin);
  if (end.zip64) {
    const std::uint64_t recordInView = std::uint64_t(std::int64_t(end.zip64Record) - end.origin);
    if (recordInView != end.recordedZip64Offset) {
      view.patchAt = std::uint64_t(std::int64_t(end.zip64Locator + 8) - end.origin);
      for (int i = 0; i < 8; ++i) view.patch[i] = std::uint8_t(recordInView >> (8 * i));
    }
  }
  zlib_filefunc64_def functions{};
  functions.zopen64_file = OpenView;
  functions.zread_file = ReadView;
  functions.zwrite_file = WriteView;
  functions.ztell64_file = TellView;
  functions.zseek64_file = SeekView;
  functions.zclose_file = CloseView;
  functions.zerror_file = ViewError;
  functions.opaque = &view;
  LibraryArchive archive;
  archive.zip = unzOpen2_64(&view, &functions);
  if (!archive.zip) return ArchiveFault(bytes, "is damaged (the ZIP library cannot open it)");
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(archive.zip, &global) != UNZ_OK || global.number_entry != end.entries)
    return ArchiveFault(bytes, "is damaged (its end records disagree)");

  // Every entry is looked at before any is unpacked: one that cannot be decoded and checked
  // refuses the whole archive, so nothing of a package that is not wholly the tool's reaches the
  // sink.
  unz_file_info64 info{};
  std::string name;
  for (std::uint64_t i = 0; i < end.entries; ++i) {
    const int moved = i == 0 ? unzGoToFirstFile(archive.zip) : unzGoToNextFile(archive.zip);
    if (moved != UNZ_OK || !CurrentEntry(archive.zip, info, name))
      return ArchiveFault(bytes, "is damaged (its central directory cannot be read)");
    EntryWay way;
    way.method = std::uint16_t(info.compression_method);
    way.flags = std::uint16_t(info.flag);
    way.externalAttributes = std::uint32_t(info.external_fa);
    if (auto refusal = EntryRefusal(way)) return EntryFault(bytes, name, std::move(*refusal));
  }

  for (std::uint64_t i = 0; i < end.entries; ++i) {
    const int moved = i == 0 ? unzGoToFirstFile(archive.zip) : unzGoToNextFile(archive.zip);
    if (moved != UNZ_OK || !CurrentEntry(archive.zip, info, name))
      return ArchiveFault(bytes, "is damaged (its central directory cannot be read)");
    bool take = false;
    ArchiveReading reading;
    reading.sinkFailure = sink.Begin({name, info.uncompressed_size}, take);
    if (reading.Failed()) return reading;
    if (!take) continue;
    reading = CopyEntry(bytes, archive.zip, info, name, sink);
    if (reading.Failed()) return reading;
  }
  return {};
}

}  // namespace fw
