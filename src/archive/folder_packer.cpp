#include "archive/folder_packer.h"

#include <windows.h>

#include <algorithm>

#include "text/utf_text.h"
#include "win/file_system.h"
#include "win/folder_entries.h"
#include "win/last_call_failure.h"

namespace fw {
namespace {

// The clock reading of a file time in local time, as ZIP tools expect it.
std::optional<EntryClock> LocalClock(const FILETIME& time) {
  FILETIME localTime{};
  SYSTEMTIME local{};
  if (!::FileTimeToLocalFileTime(&time, &localTime) || !::FileTimeToSystemTime(&localTime, &local)) return std::nullopt;
  EntryClock clock;
  clock.year = local.wYear;
  clock.month = local.wMonth;
  clock.day = local.wDay;
  clock.hour = local.wHour;
  clock.minute = local.wMinute;
  clock.second = local.wSecond;
  return clock;
}

class WindowsFile : public PackFile {
 public:
  WindowsFile(FileHandle file, std::wstring path) : m_file(std::move(file)), m_strPath(std::move(path)) {}
  StepFailure Read(std::uint8_t* buffer, std::size_t size, std::size_t& read) override {
    DWORD got = 0;
    const DWORD asked = DWORD(std::min<std::size_t>(size, 0x10000000));
    if (const std::uint32_t error = fs::ReadFile(m_file.Get(), buffer, asked, got))
      return StepFailure(L"reading " + m_strPath, error);
    read = got;
    return {};
  }

 private:
  FileHandle m_file;
  std::wstring m_strPath;
};

class WindowsTree : public PackSource {
 public:
  explicit WindowsTree(std::wstring rootPath) : m_strRootPath(std::move(rootPath)) {}

  StepFailure ListFolder(const std::string& relative, std::vector<TreeItem>& items) override {
    const std::wstring folder = FullPath(relative);
    // The folder is held, as itself, while the tree is packed: without delete sharing it cannot
    // be renamed away and replaced by a junction between this listing and the opening of its
    // files. The packed folder itself is taken as its path names it.
    FileHandle held;
    const DWORD asItself = relative.empty() ? 0 : FILE_FLAG_OPEN_REPARSE_POINT;
    if (const std::uint32_t error = fs::OpenFile(folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | asItself, held))
      return StepFailure(L"opening " + folder, error);
    BY_HANDLE_FILE_INFORMATION about{};
    if (const std::uint32_t error = fs::ReadHandleInformation(held.Get(), about))
      return StepFailure(L"opening " + folder, error);
    if (asItself && (about.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return LinkRefused(folder);
    m_heldFolders.push_back(std::move(held));

    std::wstring link;
    const std::uint32_t listing = ForEachFolderEntry(AllEntriesPattern(folder), [&](const WIN32_FIND_DATAW& entry) {
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        link = folder + L'\\' + entry.cFileName;
        return false;
      }
      items.push_back({Utf8FromWide(entry.cFileName), (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
      return true;
    });
    if (!link.empty()) return LinkRefused(link);
    // Only a folder with no entries at all (a drive's root) has nothing to find; any other
    // failure, at the start or cut short after some entries, would leave content out.
    if (listing && listing != ERROR_FILE_NOT_FOUND) return StepFailure(L"listing " + folder, listing);
    return {};
  }

  StepFailure FolderClock(const std::string& relative, EntryClock& clock) override {
    const std::wstring folder = FullPath(relative);
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (const std::uint32_t error = fs::ReadAttributes(folder, attributes))
      return StepFailure(L"reading the time of " + folder, error);
    clock = LocalClock(attributes.ftLastWriteTime).value_or(EntryClock{});
    return {};
  }

  StepFailure OpenFile(const std::string& relative, std::unique_ptr<PackFile>& file, EntryClock& clock,
                       std::uint64_t& size) override {
    const std::wstring path = FullPath(relative);
    FileHandle source;
    // Opened as itself: a file made a link after the listing is seen as one, never followed.
    if (const std::uint32_t error = fs::OpenFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                 FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, source))
      return StepFailure(L"opening " + path, error);
    BY_HANDLE_FILE_INFORMATION about{};
    if (const std::uint32_t error = fs::ReadHandleInformation(source.Get(), about))
      return StepFailure(L"opening " + path, error);
    if (about.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return LinkRefused(path);
    clock = LocalClock(about.ftLastWriteTime).value_or(EntryClock{});
    size = std::uint64_t(about.nFileSizeHigh) << 32 | about.nFileSizeLow;
    file = std::make_unique<WindowsFile>(std::move(source), path);
    return {};
  }

  std::wstring DisplayPath(const std::string& relative) const override { return FullPath(relative); }

  PackErrors Errors() const override {
    PackErrors errors;
    errors.outOfMemory = ERROR_NOT_ENOUGH_MEMORY;
    errors.tooLarge = ERROR_FILE_TOO_LARGE;
    errors.writeFault = ERROR_WRITE_FAULT;
    errors.badName = ERROR_NO_UNICODE_TRANSLATION;
    return errors;
  }

 private:
  // A link or junction in the tree may lead anywhere, to files that only administrators may
  // read among them: the elevated builder never packs what one leads to.
  static StepFailure LinkRefused(const std::wstring& path) {
    return StepFailure(L"refusing to pack " + path + L": it is a link or junction, and no link is taken into a package",
                       ERROR_CANT_ACCESS_FILE);
  }

  std::wstring FullPath(const std::string& relative) const {
    if (relative.empty()) return m_strRootPath;
    std::wstring below = WideFromUtf8(relative);
    for (wchar_t& c : below)
      if (c == L'/') c = L'\\';
    return m_strRootPath + L'\\' + below;
  }

  std::wstring m_strRootPath;             // the packed folder without a trailing backslash
  std::vector<FileHandle> m_heldFolders;  // every folder listed so far, held until the packing ends
};

// The open file from the position the archive starts at, which the archive sees as offset 0.
// Moving the file pointer (SetFilePointerEx, here and in PackFolderInto) goes past the file-system
// layer: it touches no medium and fails only for a wrong handle or offset, no fault a device or a
// disk can cause, so the seam has no kind for it.
class FileTarget : public ArchiveTarget {
 public:
  static constexpr std::size_t kLargestPiece = 1u << 30;

  FileTarget(HANDLE file, std::uint64_t start) : m_file(file), m_nStart(start) {}

  // In pieces a DWORD can count, whatever the platform's size_t.
  std::uint32_t Write(const void* bytes, std::size_t size) override {
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (size > 0) {
      const DWORD piece = DWORD(std::min<std::size_t>(size, kLargestPiece));
      if (const std::uint32_t error = fs::WriteFile(m_file, next, piece)) return error;
      next += piece;
      size -= piece;
    }
    return 0;
  }
  std::uint32_t Read(void* bytes, std::size_t size, std::size_t& read) override {
    DWORD got = 0;
    const std::uint32_t error = fs::ReadFile(m_file, bytes, DWORD(std::min<std::size_t>(size, kLargestPiece)), got);
    read = got;
    return error;
  }
  std::uint32_t Tell(std::uint64_t& offset) override {
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(m_file, LARGE_INTEGER{}, &position, FILE_CURRENT)) return ::GetLastError();
    offset = std::uint64_t(position.QuadPart) - m_nStart;
    return 0;
  }
  std::uint32_t Seek(std::int64_t offset, Origin origin) override {
    LARGE_INTEGER to{};
    to.QuadPart = origin == Origin::kStart ? LONGLONG(m_nStart + std::uint64_t(offset)) : LONGLONG(offset);
    const DWORD method = origin == Origin::kStart ? FILE_BEGIN : origin == Origin::kCurrent ? FILE_CURRENT : FILE_END;
    return ::SetFilePointerEx(m_file, to, nullptr, method) ? 0 : ::GetLastError();
  }

 private:
  HANDLE m_file;
  std::uint64_t m_nStart;
};

}  // namespace

StepFailure PackFolderInto(const FileHandle& target, const std::wstring& folder, const PackOptions& options) {
  // Is it a folder: a file or nothing in its place is refused before a byte is written.
  if (folder.empty()) return StepFailure(L"finding " + folder, ERROR_PATH_NOT_FOUND);
  WIN32_FILE_ATTRIBUTE_DATA about{};
  if (const auto error = fs::ReadAttributes(folder, about)) return StepFailure(L"finding " + folder, error);
  if (!(about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return StepFailure(L"finding " + folder, ERROR_DIRECTORY);
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(target.Get(), LARGE_INTEGER{}, &start, FILE_CURRENT))
    return LastCallFailure(L"starting the archive");
  const std::wstring rootPath =
      !folder.empty() && folder.back() == L'\\' ? folder.substr(0, folder.size() - 1) : folder;
  const std::size_t slash = rootPath.rfind(L'\\');
  const std::wstring rootName = slash == std::wstring::npos ? rootPath : rootPath.substr(slash + 1);
  WindowsTree tree(rootPath);
  FileTarget archive(target.Get(), std::uint64_t(start.QuadPart));
  return PackTree(archive, tree, Utf8FromWide(rootName), options);
}

}  // namespace fw
