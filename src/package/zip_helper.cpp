#include "package/zip_helper.h"

#include <windows.h>

#include <iowin32.h>

#include <vector>

#include "package/entry_name.h"
#include "package/folder_chain.h"
#include "win/handles.h"
#include "win/path_exists.h"

namespace fw {
namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(std::size_t(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), length, nullptr, nullptr);
  return out;
}

// Names are written as UTF-8 without bit 11; older archivers wrote the DOS code page. A name
// that is not valid UTF-8 is read as code page 437.
std::wstring FromEntryName(const std::string& name) {
  if (name.empty()) return {};
  for (UINT codePage : {UINT(CP_UTF8), UINT(437)}) {
    const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    const int length = ::MultiByteToWideChar(codePage, flags, name.data(), int(name.size()), nullptr, 0);
    if (length <= 0) continue;
    std::wstring out(std::size_t(length), L'\0');
    ::MultiByteToWideChar(codePage, flags, name.data(), int(name.size()), out.data(), length);
    return out;
  }
  return {};
}

zlib_filefunc64_def WideFileFunctions() {
  zlib_filefunc64_def functions{};
  fill_win32_filefunc64W(&functions);
  return functions;
}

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

// Creates every folder of `relative` below `base` (an existing folder is fine); true when the
// whole chain is a folder afterwards.
bool CreateFoldersBelow(const std::wstring& base, const std::wstring& relative) {
  std::wstring path = base;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find(L'\\', start);
    if (end == std::wstring::npos) end = relative.size();
    path += L'\\';
    path += relative.substr(start, end - start);
    ::CreateDirectoryW(path.c_str(), nullptr);
    start = end + 1;
  }
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// True when a folder or file that already exists on the entry's way below `base` is a junction
// or symbolic link: writing through it would leave the destination.
bool RunsThroughLink(const std::wstring& base, const std::wstring& relative) {
  std::wstring path = base;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find(L'\\', start);
    if (end == std::wstring::npos) end = relative.size();
    path += L'\\';
    path += relative.substr(start, end - start);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;  // nothing further exists yet
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

CZipHelper::~CZipHelper() { CloseArchive(); }

void CZipHelper::CloseArchive() {
  if (m_hZip) zipClose(m_hZip, nullptr);
  if (m_hUnzip) unzClose(m_hUnzip);
  m_hZip = nullptr;
  m_hUnzip = nullptr;
}

bool CZipHelper::Pack(const std::wstring& folder, const std::wstring& archivePath) {
  if (folder.empty() || archivePath.empty()) return false;
  if (!FolderExists(folder)) return false;
  const std::size_t lastSlash = archivePath.rfind(L'\\');
  const std::wstring archiveFolder = lastSlash == std::wstring::npos ? L"" : archivePath.substr(0, lastSlash + 1);
  if (!FolderExists(archiveFolder) && !CreateFolderChain(archiveFolder)) return false;

  m_strRootPath = EndsWithBackslash(folder) ? folder.substr(0, folder.size() - 1) : folder;
  const std::size_t rootSlash = m_strRootPath.rfind(L'\\');
  m_strRootName = rootSlash == std::wstring::npos ? m_strRootPath : m_strRootPath.substr(rootSlash + 1);

  zlib_filefunc64_def functions = WideFileFunctions();
  m_hZip = zipOpen2_64(archivePath.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
  if (!m_hZip) return false;
  m_bPackFailed = false;
  AddFolderContents(folder);
  // Closing writes the central directory: without it the archive is useless.
  const bool closed = zipClose(m_hZip, nullptr) == ZIP_OK;
  m_hZip = nullptr;
  if (m_bPackFailed || !closed) {
    // A truncated archive must not pass for the package.
    ::DeleteFileW(archivePath.c_str());
    return false;
  }

  WIN32_FIND_DATAW data;
  FindHandle find(::FindFirstFileW(archivePath.c_str(), &data));
  return find && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

void CZipHelper::AddFolderContents(const std::wstring& folder) {
  if (m_bPackFailed) return;  // the archive is deleted anyway
  const std::wstring base = EndsWithBackslash(folder) ? folder : folder + L'\\';
  WIN32_FIND_DATAW data;
  FindHandle find(::FindFirstFileW((base + L"*.*").c_str(), &data));
  if (!find) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring fullPath = base + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!AddFolderEntry(fullPath)) m_bPackFailed = true;
      AddFolderContents(fullPath);
    } else if (!AddFileEntry(fullPath)) {
      m_bPackFailed = true;
    }
  } while (!m_bPackFailed && ::FindNextFileW(find.Get(), &data));
}

std::wstring CZipHelper::GetEntryName(const std::wstring& fullPath) const {
  std::wstring name = MakeEntryName(fullPath, m_strRootPath, m_strRootName);
  for (wchar_t& c : name)
    if (c == L'/') c = L'\\';
  return name;
}

bool CZipHelper::AddFolderEntry(const std::wstring& fullPath) {
  std::wstring name = MakeEntryName(fullPath, m_strRootPath, m_strRootName) + L'/';
  FILETIME lastWrite{};
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  const bool known = ::GetFileAttributesExW(fullPath.c_str(), GetFileExInfoStandard, &attributes) != FALSE;
  if (known) lastWrite = attributes.ftLastWriteTime;
  const zip_fileinfo info = EntryInfo(known ? &lastWrite : nullptr, true);
  // Folder entries are stored: no data, method 0.
  return zipOpenNewFileInZip4_64(m_hZip, ToUtf8(name).c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0,
                                 -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, 0) == ZIP_OK &&
         zipCloseFileInZip(m_hZip) == ZIP_OK;
}

bool CZipHelper::AddFileEntry(const std::wstring& fullPath) {
  // A file that cannot be read fails the packing: a package without it would be incomplete.
  FileHandle source(::CreateFileW(fullPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!source) return false;
  BY_HANDLE_FILE_INFORMATION about{};
  if (!::GetFileInformationByHandle(source.Get(), &about)) return false;
  const zip_fileinfo info = EntryInfo(&about.ftLastWriteTime, false);
  const bool large = about.nFileSizeHigh != 0 || about.nFileSizeLow >= 0xFFFFFFFFu;
  const std::string name = ToUtf8(MakeEntryName(fullPath, m_strRootPath, m_strRootName));
  if (zipOpenNewFileInZip4_64(m_hZip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                              0, large ? 1 : 0) != ZIP_OK)
    return false;
  std::vector<char> buffer(kCopyChunk);
  bool copied = true;
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(source.Get(), buffer.data(), DWORD(buffer.size()), &read, nullptr)) {
      copied = false;
      break;
    }
    if (read == 0) break;
    if (zipWriteInFileInZip(m_hZip, buffer.data(), read) != ZIP_OK) {
      copied = false;
      break;
    }
  }
  return zipCloseFileInZip(m_hZip) == ZIP_OK && copied;
}

bool CZipHelper::Unpack(const std::wstring& archivePath, const std::wstring& destination) {
  if (destination.empty() || archivePath.empty()) return false;
  {
    WIN32_FIND_DATAW data;
    FindHandle find(::FindFirstFileW(archivePath.c_str(), &data));
    if (!find || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  }
  if (!FolderExists(destination) && !CreateFolderChain(destination)) return false;

  zlib_filefunc64_def functions = WideFileFunctions();
  m_hUnzip = unzOpen2_64(archivePath.c_str(), &functions);
  if (!m_hUnzip) return false;
  unz_global_info64 global{};
  m_nLastResult = unzGetGlobalInfo64(m_hUnzip, &global);
  if (m_nLastResult != UNZ_OK) {
    CloseArchive();
    return false;
  }
  m_nEntryCount = global.number_entry;

  const std::wstring base = EndsWithBackslash(destination) ? destination.substr(0, destination.size() - 1) : destination;
  bool anyRefused = false;
  for (ZPOS64_T i = 0; i < m_nEntryCount; ++i) {
    m_nLastResult = i == 0 ? unzGoToFirstFile(m_hUnzip) : unzGoToNextFile(m_hUnzip);
    bool refused = false;
    if (m_nLastResult != UNZ_OK || !UnpackCurrentEntry(base, refused)) {
      CloseArchive();
      return false;
    }
    anyRefused = anyRefused || refused;
  }
  CloseArchive();
  return !anyRefused;
}

bool CZipHelper::UnpackCurrentEntry(const std::wstring& destination, bool& refused) {
  m_nLastResult = unzGetCurrentFileInfo64(m_hUnzip, &m_entry, nullptr, 0, nullptr, 0, nullptr, 0);
  if (m_nLastResult != UNZ_OK) return false;
  std::string rawName(m_entry.size_filename, '\0');
  m_nLastResult = unzGetCurrentFileInfo64(m_hUnzip, &m_entry, rawName.data(), uLong(rawName.size()), nullptr, 0,
                                          nullptr, 0);
  if (m_nLastResult != UNZ_OK) return false;

  const auto target = ConfineEntryName(rawName);
  if (!target) {
    refused = true;  // nothing of it is written
    return true;
  }
  const std::wstring relative = FromEntryName(target->relativePath);
  if (relative.empty()) return false;
  if (RunsThroughLink(destination, relative)) {
    refused = true;  // a link left in the destination would lead the entry out of it
    return true;
  }
  if (target->isFolder) return CreateFoldersBelow(destination, relative);

  const std::size_t lastSlash = relative.rfind(L'\\');
  if (lastSlash != std::wstring::npos && !CreateFoldersBelow(destination, relative.substr(0, lastSlash))) return false;

  m_nLastResult = unzOpenCurrentFile(m_hUnzip);
  if (m_nLastResult != UNZ_OK) return false;
  const std::wstring path = destination + L'\\' + relative;
  FileHandle output(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  bool written = output.IsValid();
  std::vector<char> buffer(kCopyChunk);
  while (written) {
    const int read = unzReadCurrentFile(m_hUnzip, buffer.data(), unsigned(buffer.size()));
    if (read < 0) m_nLastResult = read;
    if (read <= 0) {
      written = read == 0;
      break;
    }
    DWORD done = 0;
    written = ::WriteFile(output.Get(), buffer.data(), DWORD(read), &done, nullptr) && done == DWORD(read);
  }
  // Closing the entry checks its CRC.
  const int closed = unzCloseCurrentFile(m_hUnzip);
  if (closed != UNZ_OK) m_nLastResult = closed;
  return written && closed == UNZ_OK;
}

bool ZipFolder(const std::wstring& folder, const std::wstring& archivePath) {
  {
    CZipHelper helper;
    helper.Pack(folder, archivePath);
  }
  return PathExists(archivePath);
}

bool UnzipArchive(const std::wstring& archivePath, const std::wstring& destination) {
  {
    CZipHelper helper;
    helper.Unpack(archivePath, destination);
  }
  return PathExists(destination);
}

}  // namespace fw
