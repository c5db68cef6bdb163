#include "package/zip_helper.h"

#include <windows.h>

#include <unzip.h>
#include <ioapi.h>

#include <cstring>
#include <optional>
#include <vector>

#include "package/entry_name.h"
#include "package/folder_packer.h"
#include "package/folder_chain.h"
#include "win/file_system.h"
#include "win/handles.h"
#include "win/path_exists.h"
#include "win/text_conversion.h"

namespace fw {
namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;

// Names are written as UTF-8 without bit 11; older archivers wrote the DOS code page. A name
// that is not valid UTF-8 is read as code page 437.
std::wstring FromEntryName(const std::string& name) {
  if (std::optional<std::wstring> utf8 = StrictCodePageToWide(CP_UTF8, name)) return *utf8;
  return CodePageToWide(437, name);
}

// The library reads in small pieces (headers of a few bytes, 16 KiB of data); the file is read
// in blocks of this size.
constexpr DWORD kArchiveBlock = 256 * 1024;

// The archive as the library sees it: `length` bytes of an open file from `start`, read through
// the file-system layer one block at a time, so the first system error of a read is kept for the
// caller.
struct ArchiveWindow {
  HANDLE file = INVALID_HANDLE_VALUE;
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  std::uint64_t position = 0;
  std::uint32_t error = 0;
  std::vector<std::uint8_t> block;
  std::uint64_t blockStart = 0;  // window offset of block[0]
};

// Makes the block hold the window's bytes at `offset`; false when a read failed or the file ended.
bool LoadBlock(ArchiveWindow& window, std::uint64_t offset) {
  if (offset >= window.blockStart && offset < window.blockStart + window.block.size()) return true;
  const std::uint64_t left = window.length - offset;
  const DWORD want = left < kArchiveBlock ? DWORD(left) : kArchiveBlock;
  window.block.resize(want);
  window.blockStart = offset;
  for (DWORD done = 0; done < want;) {
    DWORD read = 0;
    const std::uint32_t error =
        fs::ReadFileAt(window.file, window.start + offset + done, window.block.data() + done, want - done, read);
    if (error || read == 0) {  // read == 0: the file is shorter than when it was measured
      window.block.resize(done);
      if (!window.error) window.error = error ? error : ERROR_HANDLE_EOF;
      return done > 0;
    }
    done += read;
  }
  return true;
}

voidpf OpenWindow(voidpf opaque, const void*, int) { return opaque; }

uLong ReadWindow(voidpf, voidpf stream, void* buffer, uLong size) {
  auto& window = *static_cast<ArchiveWindow*>(stream);
  const std::uint64_t left = window.position < window.length ? window.length - window.position : 0;
  uLong done = 0;
  const uLong want = size < left ? size : uLong(left);
  while (done < want && LoadBlock(window, window.position)) {
    const std::uint64_t at = window.position - window.blockStart;
    const std::uint64_t available = window.block.size() - at;
    const uLong piece = uLong(want - done < available ? want - done : available);
    if (piece == 0) break;
    std::memcpy(static_cast<char*>(buffer) + done, window.block.data() + at, piece);
    done += piece;
    window.position += piece;
  }
  return done;
}

uLong WriteWindow(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T TellWindow(voidpf, voidpf stream) { return static_cast<ArchiveWindow*>(stream)->position; }

long SeekWindow(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto& window = *static_cast<ArchiveWindow*>(stream);
  std::uint64_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR)
    base = window.position;
  else if (origin == ZLIB_FILEFUNC_SEEK_END)
    base = window.length;
  else if (origin != ZLIB_FILEFUNC_SEEK_SET)
    return -1;
  if (base + offset > window.length) return -1;
  window.position = base + offset;
  return 0;
}

int CloseWindow(voidpf, voidpf) { return 0; }

int WindowError(voidpf, voidpf stream) { return static_cast<ArchiveWindow*>(stream)->error != 0; }

zlib_filefunc64_def WindowFunctions(ArchiveWindow& window) {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = OpenWindow;
  functions.zread_file = ReadWindow;
  functions.zwrite_file = WriteWindow;
  functions.ztell64_file = TellWindow;
  functions.zseek64_file = SeekWindow;
  functions.zclose_file = CloseWindow;
  functions.zerror_file = WindowError;
  functions.opaque = &window;
  return functions;
}

// The name Windows gives a file named `name`: trailing dots and blanks go.
std::wstring AsWindowsNamesIt(std::wstring name) {
  while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
  return name;
}

bool SameFileName(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// Makes `folder` and every folder above it; 0 when the last creation succeeded or found a folder
// already there, else that creation's error.
std::uint32_t MakeFolderChain(const std::wstring& folder) {
  std::wstring full = folder;
  if (full.empty() || full.back() != L'\\') full += L'\\';
  std::uint32_t last = ERROR_INVALID_NAME;
  for (std::size_t slash = full.find(L'\\'); slash != std::wstring::npos; slash = full.find(L'\\', slash + 1))
    last = fs::CreateFolder(full.substr(0, slash), nullptr);
  return last;
}

bool EndsWithBackslash(const std::wstring& path) { return !path.empty() && path.back() == L'\\'; }

// The paths from `base` down to `base`\`relative`, one per component of `relative`.
std::vector<std::wstring> PathsAlong(const std::wstring& base, const std::wstring& relative) {
  std::vector<std::wstring> paths;
  std::wstring path = base;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find(L'\\', start);
    if (end == std::wstring::npos) end = relative.size();
    path += L'\\';
    path += relative.substr(start, end - start);
    paths.push_back(path);
    start = end + 1;
  }
  return paths;
}

bool IsNothingThere(std::uint32_t error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Creates every folder of `relative` below `base` (an existing folder is fine). 0 when the whole
// chain is a folder afterwards; else the error of the creation that failed (the reason a later
// folder is missing), or of the check.
std::uint32_t CreateFoldersBelow(const std::wstring& base, const std::wstring& relative) {
  const std::vector<std::wstring> paths = PathsAlong(base, relative);
  std::uint32_t creation = 0;
  for (const std::wstring& path : paths) {
    const std::uint32_t error = fs::CreateFolder(path, nullptr);
    if (error && error != ERROR_ALREADY_EXISTS && !creation) creation = error;
  }
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const std::uint32_t check = fs::ReadAttributes(paths.back(), data);
  if (!check && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  if (creation) return creation;
  return check ? check : std::uint32_t(ERROR_DIRECTORY);
}

// Whether a folder or file that already exists on the entry's way below `base` is a junction or
// symbolic link: writing through it would leave the destination. 0 with `through` set when the
// way could be looked at; else the error of a path that could not (never taken for "no link").
std::uint32_t RunsThroughLink(const std::wstring& base, const std::wstring& relative, bool& through) {
  through = false;
  for (const std::wstring& path : PathsAlong(base, relative)) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (const auto error = fs::ReadAttributes(path, data)) return IsNothingThere(error) ? 0 : error;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      through = true;
      return 0;
    }
  }
  return 0;
}

struct ZipReaderTraits {
  using Value = unzFile;
  static Value Invalid() { return nullptr; }
  static void Close(Value v) { unzClose(v); }
};
using ZipReader = UniqueHandle<ZipReaderTraits>;

// The state of one unpacking.
struct UnpackRun {
  unzFile zip = nullptr;
  std::wstring strBase;  // the destination without a trailing backslash
  std::wstring strReserved;  // an entry path refused for the file the caller keeps there
  DWORD error = 0;       // the system error of the step that failed
  int result = UNZ_OK;   // the library's result of the step that failed
};

bool Failed(UnpackRun& run, int result, DWORD error) {
  run.result = result;
  run.error = error;
  return false;
}

// Writes the current entry's data to `path`; false when it cannot be read whole (the checksum
// included) or written whole.
bool WriteCurrentEntry(UnpackRun& run, const std::wstring& path) {
  const int opened = unzOpenCurrentFile(run.zip);
  if (opened != UNZ_OK) return Failed(run, opened, 0);
  FileHandle output;
  const std::uint32_t created =
      fs::OpenFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, output);
  bool written = !created || Failed(run, UNZ_ERRNO, created);
  std::vector<char> buffer(kCopyChunk);
  while (written) {
    const int read = unzReadCurrentFile(run.zip, buffer.data(), unsigned(buffer.size()));
    if (read == 0) break;
    if (read < 0) {
      written = Failed(run, read, 0);
      break;
    }
    if (const auto error = fs::WriteFile(output.Get(), buffer.data(), DWORD(read)))
      written = Failed(run, UNZ_ERRNO, error);
  }
  // A file whose last bytes the system could not store fails on closing.
  if (output) {
    const std::uint32_t error = fs::CloseFile(output);
    if (error && written) written = Failed(run, UNZ_ERRNO, error);
  }
  // Closing the entry checks its CRC.
  const int closed = unzCloseCurrentFile(run.zip);
  if (closed != UNZ_OK && written) written = Failed(run, closed, 0);
  return written;
}

// Unpacks the current entry; false when the unpacking must end. `refused` tells that the entry
// was left out for its name or way.
bool UnpackCurrentEntry(UnpackRun& run, bool& refused) {
  unz_file_info64 entry{};
  int result = unzGetCurrentFileInfo64(run.zip, &entry, nullptr, 0, nullptr, 0, nullptr, 0);
  if (result != UNZ_OK) return Failed(run, result, 0);
  std::string rawName(entry.size_filename, '\0');
  result = unzGetCurrentFileInfo64(run.zip, &entry, rawName.data(), uLong(rawName.size()), nullptr, 0, nullptr, 0);
  if (result != UNZ_OK) return Failed(run, result, 0);

  const auto target = ConfineEntryName(rawName);
  if (!target) {
    refused = true;  // nothing of it is written
    return true;
  }
  const std::wstring relative = FromEntryName(target->relativePath);
  if (relative.empty()) return Failed(run, UNZ_BADZIPFILE, 0);
  if (!run.strReserved.empty() && SameFileName(AsWindowsNamesIt(relative), run.strReserved)) {
    refused = true;  // it would replace the caller's own file
    return true;
  }
  bool throughLink = false;
  if (const auto error = RunsThroughLink(run.strBase, relative, throughLink)) return Failed(run, UNZ_ERRNO, error);
  if (throughLink) {
    refused = true;  // a link left in the destination would lead the entry out of it
    return true;
  }
  if (target->isFolder) {
    const std::uint32_t error = CreateFoldersBelow(run.strBase, relative);
    return !error || Failed(run, UNZ_ERRNO, error);
  }

  const std::size_t lastSlash = relative.rfind(L'\\');
  if (lastSlash != std::wstring::npos) {
    if (const auto error = CreateFoldersBelow(run.strBase, relative.substr(0, lastSlash)))
      return Failed(run, UNZ_ERRNO, error);
  }
  return WriteCurrentEntry(run, run.strBase + L'\\' + relative);
}

}  // namespace

bool CZipHelper::Pack(const std::wstring& folder, const std::wstring& archivePath, unsigned threads) {
  m_dwLastError = 0;
  if (folder.empty() || archivePath.empty()) return false;
  if (!FolderExists(folder)) return false;
  const std::size_t lastSlash = archivePath.rfind(L'\\');
  const std::wstring archiveFolder = lastSlash == std::wstring::npos ? L"" : archivePath.substr(0, lastSlash + 1);
  if (!FolderExists(archiveFolder)) {
    if (const auto error = MakeFolderChain(archiveFolder)) {
      m_dwLastError = error;
      return false;
    }
  }

  FileHandle file;
  if (const auto error = fs::OpenFile(archivePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, file)) {
    m_dwLastError = error;
    return false;
  }
  PackOptions options;
  options.threads = threads;
  StepFailure failure = PackFolderInto(file, folder, options);
  const std::uint32_t closed = fs::CloseFile(file);
  if (closed && !failure.Failed()) failure = StepFailure(L"closing the archive", closed);
  if (failure.Failed()) {
    m_dwLastError = failure.systemError;
    // A truncated archive must not pass for the package (best effort: the failure is the packing's).
    fs::RemoveFile(archivePath);
    return false;
  }

  WIN32_FIND_DATAW data;
  FindHandle find(::FindFirstFileW(archivePath.c_str(), &data));
  return find && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

UnpackOutcome CZipHelper::UnpackEntries(const std::wstring& archivePath, const std::wstring& destination) {
  m_dwLastError = 0;
  if (destination.empty() || archivePath.empty()) return UnpackOutcome::kFailed;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (const auto error = fs::ReadAttributes(archivePath, data)) {
    m_dwLastError = error;
    return UnpackOutcome::kFailed;
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    m_dwLastError = ERROR_DIRECTORY;
    return UnpackOutcome::kFailed;
  }
  FileHandle archive;
  if (const auto error =
          fs::OpenFile(archivePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, archive)) {
    m_dwLastError = error;
    return UnpackOutcome::kFailed;
  }
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(archive.Get(), &size)) {
    m_dwLastError = ::GetLastError();
    return UnpackOutcome::kFailed;
  }
  return UnpackEntries(archive.Get(), 0, std::uint64_t(size.QuadPart), destination);
}

UnpackOutcome CZipHelper::UnpackEntries(HANDLE file, std::uint64_t start, std::uint64_t length,
                                        const std::wstring& destination, const std::wstring& reservedName) {
  m_dwLastError = 0;
  if (destination.empty()) return UnpackOutcome::kFailed;
  if (!FolderExists(destination)) {
    if (const auto error = MakeFolderChain(destination)) {
      m_dwLastError = error;
      return UnpackOutcome::kFailed;
    }
  }

  ArchiveWindow window;
  window.file = file;
  window.start = start;
  window.length = length;
  zlib_filefunc64_def functions = WindowFunctions(window);
  ZipReader zip(unzOpen2_64(&window, &functions));
  if (!zip) {  // unreadable (the read's error), or no archive (none)
    m_dwLastError = window.error;
    return UnpackOutcome::kFailed;
  }
  UnpackRun run;
  run.zip = zip.Get();
  run.strBase = EndsWithBackslash(destination) ? destination.substr(0, destination.size() - 1) : destination;
  run.strReserved = AsWindowsNamesIt(reservedName);
  unz_global_info64 global{};
  const int counted = unzGetGlobalInfo64(run.zip, &global);
  bool unpacked = counted == UNZ_OK || Failed(run, counted, window.error);
  bool anyRefused = false;
  for (ZPOS64_T i = 0; unpacked && i < global.number_entry; ++i) {
    const int moved = i == 0 ? unzGoToFirstFile(run.zip) : unzGoToNextFile(run.zip);
    bool refused = false;
    unpacked = (moved == UNZ_OK || Failed(run, moved, window.error)) && UnpackCurrentEntry(run, refused);
    anyRefused = anyRefused || refused;
  }
  const int closed = unzClose(zip.Release());
  if (unpacked && closed != UNZ_OK) unpacked = Failed(run, closed, window.error);
  // A read of the archive that failed shows in the library only as a damaged archive: the
  // system's reason is the read's.
  m_dwLastError = run.error ? run.error : (unpacked ? 0 : window.error);
  if (!unpacked) return UnpackOutcome::kFailed;
  return anyRefused ? UnpackOutcome::kEntriesRefused : UnpackOutcome::kUnpacked;
}

bool CZipHelper::Unpack(const std::wstring& archivePath, const std::wstring& destination) {
  return UnpackEntries(archivePath, destination) == UnpackOutcome::kUnpacked;
}

bool ZipFolder(const std::wstring& folder, const std::wstring& archivePath, unsigned threads) {
  CZipHelper().Pack(folder, archivePath, threads);
  return PathExists(archivePath);
}

bool UnzipArchive(const std::wstring& archivePath, const std::wstring& destination, std::uint32_t* systemError) {
  CZipHelper helper;
  const bool unpacked = helper.UnpackEntries(archivePath, destination) != UnpackOutcome::kFailed;
  if (systemError) *systemError = unpacked ? 0 : helper.GetLastSystemError();
  return unpacked && PathExists(destination);
}

}  // namespace fw
