#include "archive/tree_packer.h"

#include <zip.h>

#include <algorithm>
#include <deque>
#include <new>
#include <system_error>

#include "text/utf_text.h"

namespace fw {
namespace {

// MS-DOS file attributes, as the entries carry them whatever the platform.
constexpr std::uint32_t kDosFolder = 0x10;
constexpr std::uint32_t kDosArchive = 0x20;

// minizip's view of the target: writes are counted, so that none passes the archive's limit, and
// the first error of any call is kept for the report.
struct TargetSink {
  ArchiveTarget* target = nullptr;
  std::uint64_t position = 0;
  std::uint64_t limit = 0;
  std::uint32_t tooLargeError = 0;
  std::uint32_t writeFault = 0;
  std::uint32_t error = 0;
  bool limitReached = false;

  void Remember(std::uint32_t failed) {
    if (error == 0) error = failed ? failed : writeFault;
  }
};

// A write refused at the limit names the limit: the updater could not be unpacked.
std::wstring NamingTheLimit(const TargetSink& sink, std::wstring step) {
  if (!sink.limitReached) return step;
  return L"the updater would reach 4 GiB, more than the tool can unpack (" + step + L")";
}

TargetSink& SinkOf(voidpf stream) { return *static_cast<TargetSink*>(stream); }

voidpf ZCALLBACK SinkOpen(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK SinkRead(voidpf, voidpf stream, void* buffer, uLong size) {
  TargetSink& sink = SinkOf(stream);
  std::size_t read = 0;
  if (const std::uint32_t error = sink.target->Read(buffer, size, read)) sink.Remember(error);
  sink.position += read;
  return uLong(read);
}

uLong ZCALLBACK SinkWrite(voidpf, voidpf stream, const void* buffer, uLong size) {
  TargetSink& sink = SinkOf(stream);
  if (size > sink.limit || sink.position > sink.limit - size) {
    sink.limitReached = true;
    sink.Remember(sink.tooLargeError);
    return 0;
  }
  if (const std::uint32_t error = sink.target->Write(buffer, size)) {
    sink.Remember(error);
    return 0;
  }
  sink.position += size;
  return size;
}

ZPOS64_T ZCALLBACK SinkTell(voidpf, voidpf stream) { return SinkOf(stream).position; }

long ZCALLBACK SinkSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  TargetSink& sink = SinkOf(stream);
  ArchiveTarget::Origin from = ArchiveTarget::Origin::kStart;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR)
    from = ArchiveTarget::Origin::kCurrent;
  else if (origin == ZLIB_FILEFUNC_SEEK_END)
    from = ArchiveTarget::Origin::kEnd;
  else if (origin != ZLIB_FILEFUNC_SEEK_SET)
    return -1;
  std::uint32_t error = sink.target->Seek(std::int64_t(offset), from);
  if (error == 0) error = sink.target->Tell(sink.position);
  if (error == 0) return 0;
  sink.Remember(error);
  return -1;
}

int ZCALLBACK SinkClose(voidpf, voidpf) { return 0; }  // the file belongs to the caller
int ZCALLBACK SinkError(voidpf, voidpf stream) { return SinkOf(stream).error != 0; }

zlib_filefunc64_def SinkFunctions(TargetSink& sink) {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = SinkOpen;
  functions.zread_file = SinkRead;
  functions.zwrite_file = SinkWrite;
  functions.ztell64_file = SinkTell;
  functions.zseek64_file = SinkSeek;
  functions.zclose_file = SinkClose;
  functions.zerror_file = SinkError;
  functions.opaque = &sink;
  return functions;
}

struct ZipWriter {
  zipFile zip = nullptr;
  ~ZipWriter() {
    if (zip) zipClose(zip, nullptr);
  }
};

zip_fileinfo EntryInfo(const EntryClock& clock, bool folder) {
  zip_fileinfo info{};
  info.tmz_date.tm_year = unsigned(clock.year);
  info.tmz_date.tm_mon = unsigned(clock.month - 1);
  info.tmz_date.tm_mday = unsigned(clock.day);
  info.tmz_date.tm_hour = unsigned(clock.hour);
  info.tmz_date.tm_min = unsigned(clock.minute);
  info.tmz_date.tm_sec = unsigned(clock.second);
  info.external_fa = folder ? kDosFolder : kDosArchive;
  return info;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + '/' + name;
}

// An entry of a folder with the key it is sorted by.
struct SortedItem {
  std::u16string key;
  TreeItem item;
};

// An entry found by the walk and not yet complete in the archive. A file's blocks are written
// as they come back from the deflater, in order.
struct PendingEntry {
  bool isFolder = false;
  std::string strRelative;
  std::string strName;  // UTF-8, as stored
  zip_fileinfo info{};
  bool large = false;   // needs the 64-bit size fields
  bool opened = false;  // its header is written
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  std::vector<std::uint8_t> held;  // deflated bytes that came before the guess at the data
};

// One packing: the walk reads files block by block and hands the blocks to the deflater; the
// entries are written in the walk's order as their blocks come back.
class Packer {
 public:
  Packer(zipFile zip, TargetSink& sink, PackSource& source, const std::string& rootName, const PackOptions& options)
      : m_zip(zip),
        m_sink(sink),
        m_source(source),
        m_errors(source.Errors()),
        m_strRootName(rootName),
        m_options(options),
        m_deflater(options.threads == 0 ? DefaultDeflateThreads() : options.threads, Z_DEFAULT_COMPRESSION,
                   options.compressor ? options.compressor : BlockCompressor(DeflateBlock)) {}

  // Adds the folder's entries depth first: each subfolder's entry right before its content.
  // Stops at the first entry that cannot be added.
  bool AddFolderContents(const std::string& folder) {
    std::vector<TreeItem> items;
    StepFailure listing = m_source.ListFolder(folder, items);
    if (listing.Failed()) return Fail(std::move(listing));
    std::vector<SortedItem> sorted;
    sorted.reserve(items.size());
    for (TreeItem& item : items) {
      std::optional<std::u16string> key = Utf16FromUtf8(item.name);
      if (!key) return Fail(L"reading the name of " + m_source.DisplayPath(Join(folder, item.name)), m_errors.badName);
      sorted.push_back({std::move(*key), std::move(item)});
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const SortedItem& a, const SortedItem& b) { return NameComesBefore(a.key, b.key); });
    for (const SortedItem& entry : sorted) {
      const std::string relative = Join(folder, entry.item.name);
      const bool added = entry.item.isFolder ? AddFolder(relative) && AddFolderContents(relative) : AddFile(relative);
      if (!added) return false;
    }
    return true;
  }

  // Writes what is still with the deflater.
  bool Finish() {
    while (!m_deflater.Empty()) {
      if (!WriteOldestBlock()) return false;
    }
    return WriteLeadingFolders();
  }

  bool Fail(StepFailure failure) {
    if (!m_failure.Failed()) m_failure = std::move(failure);
    return false;
  }
  bool Fail(std::wstring step, std::uint32_t error) { return Fail(StepFailure(std::move(step), error)); }
  const StepFailure& Failure() const { return m_failure; }

 private:
  bool FailWriting(const PendingEntry& entry) {
    return Fail(NamingTheLimit(m_sink, L"writing the archive entry of " + m_source.DisplayPath(entry.strRelative)),
                m_sink.error);
  }

  std::string EntryName(const std::string& relative) const { return m_strRootName + '/' + relative; }

  bool AddFolder(const std::string& relative) {
    PendingEntry entry;
    entry.isFolder = true;
    entry.strRelative = relative;
    entry.strName = EntryName(relative) + '/';
    EntryClock clock;
    if (m_options.fixedClock) {
      clock = *m_options.fixedClock;
    } else {
      StepFailure failure = m_source.FolderClock(relative, clock);
      if (failure.Failed()) return Fail(std::move(failure));
    }
    entry.info = EntryInfo(clock, true);
    m_pending.push_back(std::move(entry));
    return WriteLeadingFolders();
  }

  bool AddFile(const std::string& relative) {
    // A file that cannot be read fails the packing: a package without it would be incomplete.
    std::unique_ptr<PackFile> file;
    EntryClock clock;
    std::uint64_t fileSize = 0;
    StepFailure opened = m_source.OpenFile(relative, file, clock, fileSize);
    if (opened.Failed()) return Fail(std::move(opened));
    PendingEntry entry;
    entry.strRelative = relative;
    entry.strName = EntryName(relative);
    entry.info = EntryInfo(m_options.fixedClock ? *m_options.fixedClock : clock, false);
    entry.large = fileSize >= 0xFFFFFFFFu;
    m_pending.push_back(std::move(entry));
    const std::uint64_t tag = ++m_nLastTag;

    // One block read ahead, so the last block is known as such.
    std::vector<std::uint8_t> block;
    if (!ReadBlock(*file, block)) return false;
    for (;;) {
      std::vector<std::uint8_t> next;
      if (block.size() == kDeflateBlockSize && !ReadBlock(*file, next)) return false;
      const bool last = next.empty();
      while (!m_deflater.HasRoom()) {
        if (!WriteOldestBlock()) return false;
      }
      m_deflater.Add(tag, std::move(block), last);
      if (last) return true;
      block = std::move(next);
    }
  }

  // Up to one block of the file; fewer bytes only at its end.
  bool ReadBlock(PackFile& file, std::vector<std::uint8_t>& block) {
    block.resize(kDeflateBlockSize);
    std::size_t filled = 0;
    while (filled < block.size()) {
      std::size_t read = 0;
      StepFailure failure = file.Read(block.data() + filled, block.size() - filled, read);
      if (failure.Failed()) return Fail(std::move(failure));
      if (read == 0) break;
      filled += read;
    }
    block.resize(filled);
    return true;
  }

  // Folder entries have no data: written as soon as every entry before them is complete.
  bool WriteLeadingFolders() {
    while (!m_pending.empty() && m_pending.front().isFolder) {
      const PendingEntry& folder = m_pending.front();
      // Folder entries are stored: no data, method 0.
      int result = zipOpenNewFileInZip4_64(m_zip, folder.strName.c_str(), &folder.info, nullptr, 0, nullptr, 0, nullptr,
                                           0, 0, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, 0);
      if (result == ZIP_OK) result = zipCloseFileInZip(m_zip);
      if (result != ZIP_OK) return FailWriting(folder);
      m_pending.pop_front();
    }
    return true;
  }

  // Takes the oldest block from the deflater and writes it into its entry, which is the first
  // file among the pending entries.
  bool WriteOldestBlock() {
    if (!WriteLeadingFolders()) return false;
    const DeflatedBlock block = m_deflater.TakeOldest();
    PendingEntry& entry = m_pending.front();
    if (block.failed) return Fail(L"compressing " + m_source.DisplayPath(entry.strRelative), m_errors.outOfMemory);
    entry.crc = CombineCrc(entry.crc, block.inputCrc, block.inputSize);
    entry.size += block.inputSize;
    const std::vector<std::uint8_t>* bytes = &block.bytes;
    if (!entry.opened) {
      // The header carries the guess whether the data is text, known with the first block.
      entry.held.insert(entry.held.end(), block.bytes.begin(), block.bytes.end());
      if (block.dataType == kUnknownData && !block.lastOfStream) return true;
      entry.info.internal_fa = block.dataType == Z_TEXT ? 1 : 0;
      const int opened = zipOpenNewFileInZip4_64(
          m_zip, entry.strName.c_str(), &entry.info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION,
          1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, entry.large ? 1 : 0);
      if (opened != ZIP_OK) return FailWriting(entry);
      entry.opened = true;
      bytes = &entry.held;
    }
    if (!bytes->empty() && zipWriteInFileInZip(m_zip, bytes->data(), unsigned(bytes->size())) != ZIP_OK)
      return FailWriting(entry);
    entry.held = {};
    if (!block.lastOfStream) return true;
    if (zipCloseFileInZipRaw64(m_zip, entry.size, entry.crc) != ZIP_OK) return FailWriting(entry);
    m_pending.pop_front();
    return WriteLeadingFolders();
  }

  zipFile m_zip;
  TargetSink& m_sink;
  PackSource& m_source;
  const PackErrors m_errors;
  const std::string m_strRootName;
  const PackOptions& m_options;
  std::deque<PendingEntry> m_pending;
  std::uint64_t m_nLastTag = 0;
  StepFailure m_failure;
  ParallelDeflater m_deflater;  // last: its threads end before the entries they fill go
};

StepFailure PackTreeOrThrow(ArchiveTarget& target, PackSource& source, const std::string& rootName,
                            const PackOptions& options) {
  const PackErrors errors = source.Errors();
  TargetSink sink;
  sink.target = &target;
  sink.limit = options.largestArchive;
  sink.tooLargeError = errors.tooLarge;
  sink.writeFault = errors.writeFault;
  zlib_filefunc64_def functions = SinkFunctions(sink);
  ZipWriter zip;
  zip.zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &functions);
  if (!zip.zip) return StepFailure(L"starting the archive", sink.error ? sink.error : errors.writeFault);
  {
    Packer packer(zip.zip, sink, source, rootName, options);
    if (!packer.AddFolderContents("") || !packer.Finish()) return packer.Failure();
  }
  // Closing writes the central directory: without it the archive is useless.
  const int closed = zipClose(zip.zip, nullptr);
  zip.zip = nullptr;
  if (closed != ZIP_OK)
    return StepFailure(NamingTheLimit(sink, L"writing the archive's directory"),
                       sink.error ? sink.error : errors.writeFault);
  return {};
}

}  // namespace

StepFailure PackTree(ArchiveTarget& target, PackSource& source, const std::string& rootName,
                     const PackOptions& options) {
  // Memory that runs out on this thread, or a thread that cannot start, fails the packing as a
  // read error does (a worker's own failure comes back as a failed block).
  try {
    return PackTreeOrThrow(target, source, rootName, options);
  } catch (const std::bad_alloc&) {
    return StepFailure(L"packing " + source.DisplayPath(""), source.Errors().outOfMemory);
  } catch (const std::system_error&) {
    return StepFailure(L"starting the packing threads for " + source.DisplayPath(""), source.Errors().outOfMemory);
  }
}

}  // namespace fw
