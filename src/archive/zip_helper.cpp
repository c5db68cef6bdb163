#include "archive/zip_helper.h"

#include <windows.h>

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "archive/archive_bytes.h"
#include "archive/archive_reader.h"
#include "archive/entry_name.h"
#include "win/file_system.h"
#include "win/handles.h"
#include "win/same_file_name.h"
#include "text/utf_text.h"
#include "win/text_conversion.h"

namespace fw {
namespace {

// Names are written as UTF-8 without bit 11; older archivers wrote the DOS code page. A name
// that is not valid UTF-8 is read as code page 437.
std::wstring FromEntryName(const std::string& name) {
  if (std::optional<std::u16string> utf16 = Utf16FromUtf8(name)) return std::wstring(utf16->begin(), utf16->end());
  return CodePageToWide(437, name);
}

// The archive is read in small pieces (headers of a few bytes, 64 KiB of data); the file is
// read in blocks of this size.
constexpr DWORD kArchiveBlock = 256 * 1024;

// The archive: `length` bytes of an open file from `start`, read through the file-system layer
// one block at a time, so the first system error of a read is kept for the caller.
class ArchiveWindow : public ArchiveBytes {
 public:
  ArchiveWindow(HANDLE file, std::uint64_t start, std::uint64_t length)
      : m_file(file), m_start(start), m_length(length) {}
  std::uint64_t Length() const override { return m_length; }
  std::uint32_t Error() const override { return m_error; }
  std::size_t Read(std::uint64_t offset, void* buffer, std::size_t size) override {
    std::size_t done = 0;
    while (done < size && offset + done < m_length && LoadBlock(offset + done)) {
      const std::uint64_t at = offset + done - m_blockStart;
      const std::uint64_t available = m_block.size() - at;
      const std::size_t piece = std::size_t(size - done < available ? size - done : available);
      if (piece == 0) break;
      std::memcpy(static_cast<char*>(buffer) + done, m_block.data() + at, piece);
      done += piece;
    }
    return done;
  }

 private:
  // Makes the block hold the window's bytes at `offset`; false when a read failed or the file
  // ended.
  bool LoadBlock(std::uint64_t offset) {
    if (offset >= m_blockStart && offset < m_blockStart + m_block.size()) return true;
    const std::uint64_t left = m_length - offset;
    const DWORD want = left < kArchiveBlock ? DWORD(left) : kArchiveBlock;
    m_block.resize(want);
    m_blockStart = offset;
    for (DWORD done = 0; done < want;) {
      DWORD read = 0;
      const std::uint32_t error =
          fs::ReadFileAt(m_file, m_start + offset + done, m_block.data() + done, want - done, read);
      if (error || read == 0) {  // read == 0: the file is shorter than when it was measured
        m_block.resize(done);
        if (!m_error) m_error = error ? error : ERROR_HANDLE_EOF;
        return done > 0;
      }
      done += read;
    }
    return true;
  }

  HANDLE m_file;
  std::uint64_t m_start;
  std::uint64_t m_length;
  std::uint32_t m_error = 0;
  std::vector<std::uint8_t> m_block;
  std::uint64_t m_blockStart = 0;  // window offset of m_block[0]
};

// The name Windows gives a file named `name`: trailing dots and blanks go.
std::wstring AsWindowsNamesIt(std::wstring name) {
  while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
  return name;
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

// Entries go into files below the destination. An entry refused for its name or way is left
// out (nothing of it is written); a failure to create or write a file ends the unpacking.
class FolderSink : public EntrySink {
 public:
  FolderSink(std::wstring base, std::wstring reserved) : m_base(std::move(base)), m_reserved(std::move(reserved)) {}

  StepFailure Begin(const ArchiveEntry& entry, bool& take) override {
    take = false;
    const auto target = ConfineEntryName(entry.rawName);
    if (!target) {
      m_anyRefused = true;  // nothing of it is written
      return {};
    }
    const std::wstring relative = FromEntryName(target->relativePath);
    if (!m_reserved.empty() && SameFileName(AsWindowsNamesIt(relative), m_reserved)) {
      m_anyRefused = true;  // it would replace the caller's own file
      return {};
    }
    bool throughLink = false;
    if (const auto error = RunsThroughLink(m_base, relative, throughLink))
      return StepFailure(L"looking at the way of " + relative + L" below the destination", error);
    if (throughLink) {
      m_anyRefused = true;  // a link left in the destination would lead the entry out of it
      return {};
    }
    if (target->isFolder) {
      if (const auto error = CreateFoldersBelow(m_base, relative))
        return StepFailure(L"making the folder " + relative + L" below the destination", error);
      return {};
    }
    const std::size_t lastSlash = relative.rfind(L'\\');
    if (lastSlash != std::wstring::npos) {
      if (const auto error = CreateFoldersBelow(m_base, relative.substr(0, lastSlash)))
        return StepFailure(L"making the folder " + relative.substr(0, lastSlash) + L" below the destination", error);
    }
    m_path = m_base + L'\\' + relative;
    if (const auto error =
            fs::OpenFile(m_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, m_output))
      return StepFailure(L"creating " + m_path, error);
    take = true;
    return {};
  }

  StepFailure Write(const std::uint8_t* data, std::size_t size) override {
    if (const auto error = fs::WriteFile(m_output.Get(), data, DWORD(size)))
      return StepFailure(L"writing " + m_path, error);
    return {};
  }

  // A file whose last bytes the system could not store fails on closing.
  StepFailure End() override {
    if (!m_output) return {};
    if (const auto error = fs::CloseFile(m_output)) return StepFailure(L"closing " + m_path, error);
    return {};
  }

  bool AnyRefused() const { return m_anyRefused; }

 private:
  std::wstring m_base;      // the destination without a trailing backslash
  std::wstring m_reserved;  // an entry path refused for the file the caller keeps there
  std::wstring m_path;
  FileHandle m_output;
  bool m_anyRefused = false;
};

// The failure of a reading, in the journal's words: the archive's fault names the entry.
StepFailure DescribeReading(const ArchiveReading& reading) {
  if (reading.sinkFailure.Failed()) return reading.sinkFailure;
  const std::wstring reason = WideFromUtf8(reading.reason);
  if (reading.entryName.empty()) return StepFailure(L"the package archive " + reason, reading.systemError);
  return StepFailure(L"the entry " + FromEntryName(reading.entryName) + L" " + reason, reading.systemError);
}

}  // namespace

Unpacking UnzipArchive(HANDLE file, std::uint64_t start, std::uint64_t length, const std::wstring& destination,
                       const std::wstring& reservedName) {
  Unpacking unpacking;
  auto fail = [&unpacking](StepFailure failure) {
    unpacking.outcome = UnpackOutcome::kFailed;
    unpacking.failure = std::move(failure);
    return unpacking;
  };
  if (destination.empty()) return fail(StepFailure(L"unpacking into no destination", 0));
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (const auto error = fs::ReadAttributes(destination, data))
    return fail(StepFailure(L"looking at the destination " + destination, error));
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return fail(StepFailure(L"the destination " + destination + L" is not a folder", ERROR_DIRECTORY));
  ArchiveWindow window(file, start, length);
  FolderSink sink(EndsWithBackslash(destination) ? destination.substr(0, destination.size() - 1) : destination,
                  AsWindowsNamesIt(reservedName));
  const ArchiveReading reading = ReadArchive(window, start, sink);
  if (reading.Failed()) return fail(DescribeReading(reading));
  unpacking.outcome = sink.AnyRefused() ? UnpackOutcome::kEntriesRefused : UnpackOutcome::kUnpacked;
  return unpacking;
}

}  // namespace fw
