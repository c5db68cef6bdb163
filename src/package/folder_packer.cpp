#include "package/folder_packer.h"

#include <windows.h>

#include <zip.h>

#include <deque>
#include <vector>

#include "package/entry_name.h"
#include "package/parallel_deflate.h"
#include "win/file_system.h"
#include "win/folder_entries.h"
#include "win/text_conversion.h"

namespace fw {
namespace {

// The archive's writes go to an open file from the position it started at, which the archive
// sees as its offset 0. The first system error of a write or a move is kept for the report.
struct ArchiveSink {
  HANDLE file = INVALID_HANDLE_VALUE;
  std::uint64_t start = 0;
  DWORD error = 0;

  void Remember(DWORD failed) {
    if (error == 0) error = failed ? failed : ERROR_WRITE_FAULT;
  }
};

ArchiveSink& SinkOf(voidpf stream) { return *static_cast<ArchiveSink*>(stream); }

voidpf ZCALLBACK SinkOpen(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK SinkRead(voidpf, voidpf stream, void* buffer, uLong size) {
  DWORD read = 0;
  if (const std::uint32_t error = fs::ReadFile(SinkOf(stream).file, buffer, size, read)) SinkOf(stream).Remember(error);
  return read;
}

uLong ZCALLBACK SinkWrite(voidpf, voidpf stream, const void* buffer, uLong size) {
  if (const std::uint32_t error = fs::WriteFile(SinkOf(stream).file, buffer, size)) {
    SinkOf(stream).Remember(error);
    return 0;
  }
  return size;
}

ZPOS64_T ZCALLBACK SinkTell(voidpf, voidpf stream) {
  LARGE_INTEGER position{};
  if (!::SetFilePointerEx(SinkOf(stream).file, LARGE_INTEGER{}, &position, FILE_CURRENT)) {
    SinkOf(stream).Remember(::GetLastError());
    return ZPOS64_T(-1);
  }
  return ZPOS64_T(position.QuadPart) - SinkOf(stream).start;
}

long ZCALLBACK SinkSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  LARGE_INTEGER to{};
  DWORD method = FILE_BEGIN;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      to.QuadPart = LONGLONG(SinkOf(stream).start + offset);
      break;
    case ZLIB_FILEFUNC_SEEK_CUR:
      to.QuadPart = LONGLONG(offset);
      method = FILE_CURRENT;
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      to.QuadPart = LONGLONG(offset);
      method = FILE_END;
      break;
    default:
      return -1;
  }
  if (::SetFilePointerEx(SinkOf(stream).file, to, nullptr, method)) return 0;
  SinkOf(stream).Remember(::GetLastError());
  return -1;
}

int ZCALLBACK SinkClose(voidpf, voidpf) { return 0; }  // the file belongs to the caller
int ZCALLBACK SinkError(voidpf, voidpf stream) { return SinkOf(stream).error != 0; }

zlib_filefunc64_def SinkFunctions(ArchiveSink& sink) {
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

struct ZipWriterTraits {
  using Value = zipFile;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { zipClose(v, nullptr); }
};
using ZipWriter = UniqueHandle<ZipWriterTraits>;

// The entry's time: the file's last write time in local time, as ZIP tools expect.
zip_fileinfo EntryInfo(const FILETIME* lastWrite, bool folder) {
  zip_fileinfo info{};
  SYSTEMTIME local{};
  FILETIME localTime{};
  if (lastWrite && ::FileTimeToLocalFileTime(lastWrite, &localTime) && ::FileTimeToSystemTime(&localTime, &local)) {
    info.tmz_date.tm_year = local.wYear;
    info.tmz_date.tm_mon = local.wMonth - 1u;
    info.tmz_date.tm_mday = local.wDay;
    info.tmz_date.tm_hour = local.wHour;
    info.tmz_date.tm_min = local.wMinute;
    info.tmz_date.tm_sec = local.wSecond;
  } else {
    info.tmz_date.tm_year = 1980;
    info.tmz_date.tm_mday = 1;
  }
  info.external_fa = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  return info;
}

bool EndsWithBackslash(const std::wstring& path) { return !path.empty() && path.back() == L'\\'; }

// An entry found by the walk and not yet complete in the archive. A file's blocks are written
// as they come back from the deflater, in order.
struct PendingEntry {
  bool isFolder = false;
  std::wstring strPath;
  std::string strName;  // UTF-8, as stored
  zip_fileinfo info{};
  bool large = false;   // needs the 64-bit size fields
  bool opened = false;  // its header is written
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  std::vector<std::uint8_t> held;  // deflated bytes that came before zlib's guess at the data
};

// One packing: the walk reads files block by block and hands the blocks to the deflater; the
// entries are written in the walk's order as their blocks come back.
class Packer {
 public:
  Packer(zipFile zip, ArchiveSink& sink, const std::wstring& folder, const PackOptions& options)
      : m_zip(zip),
        m_sink(sink),
        m_deflater(options.threads == 0 ? DefaultDeflateThreads() : options.threads, Z_DEFAULT_COMPRESSION) {
    m_strRootPath = EndsWithBackslash(folder) ? folder.substr(0, folder.size() - 1) : folder;
    const std::size_t slash = m_strRootPath.rfind(L'\\');
    m_strRootName = slash == std::wstring::npos ? m_strRootPath : m_strRootPath.substr(slash + 1);
  }

  // Adds the folder's entries depth first: each subfolder's entry right before its content.
  // Stops at the first entry that cannot be added.
  bool AddFolderContents(const std::wstring& folder) {
    const std::wstring base = EndsWithBackslash(folder) ? folder : folder + L'\\';
    bool added = true;
    const std::uint32_t listing = ForEachFolderEntry(AllEntriesPattern(folder), [&](const WIN32_FIND_DATAW& entry) {
      const std::wstring fullPath = base + entry.cFileName;
      added = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? AddFolder(fullPath) && AddFolderContents(fullPath)
                                                                  : AddFile(fullPath);
      return added;
    });
    // Only a folder with no entries at all (a drive's root) has nothing to find; any other
    // failure, at the start or cut short after some entries, would leave content out of the
    // package.
    if (added && listing && listing != ERROR_FILE_NOT_FOUND) return Fail(L"listing " + folder, listing);
    return added;
  }

  // Writes what is still with the deflater.
  bool Finish() {
    while (!m_deflater.Empty()) {
      if (!WriteOldestBlock()) return false;
    }
    return WriteLeadingFolders();
  }

  const StepFailure& Failure() const { return m_failure; }

 private:
  bool Fail(std::wstring step, DWORD error) {
    if (!m_failure.Failed()) m_failure = StepFailure(std::move(step), error);
    return false;
  }
  bool FailWriting(const PendingEntry& entry) {
    return Fail(L"writing the archive entry of " + entry.strPath, m_sink.error);
  }

  std::string EntryName(const std::wstring& fullPath) const {
    return WideToUtf8(MakeEntryName(fullPath, m_strRootPath, m_strRootName));
  }

  bool AddFolder(const std::wstring& fullPath) {
    PendingEntry entry;
    entry.isFolder = true;
    entry.strPath = fullPath;
    entry.strName = EntryName(fullPath) + '/';
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    const bool known = ::GetFileAttributesExW(fullPath.c_str(), GetFileExInfoStandard, &attributes) != FALSE;
    entry.info = EntryInfo(known ? &attributes.ftLastWriteTime : nullptr, true);
    m_pending.push_back(std::move(entry));
    return WriteLeadingFolders();
  }

  bool AddFile(const std::wstring& fullPath) {
    // A file that cannot be read fails the packing: a package without it would be incomplete.
    FileHandle source;
    if (const std::uint32_t error = fs::OpenFile(fullPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                 FILE_FLAG_SEQUENTIAL_SCAN, source))
      return Fail(L"opening " + fullPath, error);
    BY_HANDLE_FILE_INFORMATION about{};
    if (!::GetFileInformationByHandle(source.Get(), &about)) return Fail(L"opening " + fullPath, ::GetLastError());
    PendingEntry entry;
    entry.strPath = fullPath;
    entry.strName = EntryName(fullPath);
    entry.info = EntryInfo(&about.ftLastWriteTime, false);
    entry.large = about.nFileSizeHigh != 0 || about.nFileSizeLow >= 0xFFFFFFFFu;
    m_pending.push_back(std::move(entry));
    const std::uint64_t tag = ++m_nLastTag;

    // One block read ahead, so the last block is known as such.
    std::vector<std::uint8_t> block;
    if (!ReadBlock(source, fullPath, block)) return false;
    for (;;) {
      std::vector<std::uint8_t> next;
      if (block.size() == kDeflateBlockSize && !ReadBlock(source, fullPath, next)) return false;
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
  bool ReadBlock(const FileHandle& source, const std::wstring& path, std::vector<std::uint8_t>& block) {
    block.resize(kDeflateBlockSize);
    std::size_t filled = 0;
    while (filled < block.size()) {
      DWORD read = 0;
      if (const std::uint32_t error =
              fs::ReadFile(source.Get(), block.data() + filled, DWORD(block.size() - filled), read))
        return Fail(L"reading " + path, error);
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
    if (block.failed) return Fail(L"compressing " + entry.strPath, ERROR_NOT_ENOUGH_MEMORY);
    entry.crc = CombineCrc(entry.crc, block.inputCrc, block.inputSize);
    entry.size += block.inputSize;
    const std::vector<std::uint8_t>* bytes = &block.bytes;
    if (!entry.opened) {
      // The header carries zlib's guess whether the data is text, as a streaming deflate sets
      // it: known with the first deflated bytes.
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
  ArchiveSink& m_sink;
  std::wstring m_strRootPath;  // the packed folder without a trailing backslash
  std::wstring m_strRootName;  // its last component
  std::deque<PendingEntry> m_pending;
  std::uint64_t m_nLastTag = 0;
  StepFailure m_failure;
  ParallelDeflater m_deflater;  // last: its threads end before the entries they fill go
};

}  // namespace

StepFailure PackFolderInto(const FileHandle& target, const std::wstring& folder, const PackOptions& options) {
  bool there = false;
  if (const auto error = LookForFolder(folder, there)) return StepFailure(L"finding " + folder, error);
  if (!there) return StepFailure(L"finding " + folder, ERROR_PATH_NOT_FOUND);
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(target.Get(), LARGE_INTEGER{}, &start, FILE_CURRENT))
    return StepFailure(L"starting the archive", ::GetLastError());
  ArchiveSink sink;
  sink.file = target.Get();
  sink.start = std::uint64_t(start.QuadPart);
  zlib_filefunc64_def functions = SinkFunctions(sink);
  ZipWriter zip(zipOpen2_64(L"", APPEND_STATUS_CREATE, nullptr, &functions));
  if (!zip) return StepFailure(L"starting the archive", sink.error ? sink.error : ERROR_WRITE_FAULT);
  StepFailure failure;
  {
    Packer packer(zip.Get(), sink, folder, options);
    if (!packer.AddFolderContents(folder) || !packer.Finish()) failure = packer.Failure();
  }
  if (failure.Failed()) return failure;
  // Closing writes the central directory: without it the archive is useless.
  if (zipClose(zip.Release(), nullptr) != ZIP_OK)
    return StepFailure(L"writing the archive's directory", sink.error ? sink.error : ERROR_WRITE_FAULT);
  return {};
}

}  // namespace fw
