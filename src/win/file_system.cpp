#include "win/file_system.h"

#include <aclapi.h>
#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "win/file_system_seam.h"

namespace fw::fs {
namespace {

// The error of a call that has just failed; a failure that set none still counts as one.
std::uint32_t LastError() {
  const DWORD error = ::GetLastError();
  return error != 0 ? error : ERROR_GEN_FAILURE;
}

// The argument is evaluated before the body runs, so the last error is read straight after the
// system call, with nothing between to overwrite it.
std::uint32_t Result(BOOL succeeded) { return succeeded ? 0 : LastError(); }

// The native name of a full path: "C:\x" is "\??\C:\x", "\\server\share" is
// "\??\UNC\server\share", "\\?\C:\x" is "\??\C:\x". Empty for any other path.
std::wstring NativePath(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0) return L"\\??\\" + path.substr(4);
  if (path.rfind(L"\\\\", 0) == 0) return L"\\??\\UNC\\" + path.substr(2);
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return L"\\??\\" + path;
  // CreateFolderNative answers the empty name with ERROR_INVALID_NAME, so a relative path, or one
  // written `C:/x`, never reaches NtCreateFile from CreateAndOpenFolder.
  return L"";
}

// The native calls, from ntdll (loaded into every process before anything else), looked up
// rather than imported.
template <typename Function>
Function NativeFunction(const char* name) {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(ntdll, name))) : nullptr;
}

// The system error of a native call's status; a failure that names none still counts as one.
std::uint32_t NativeError(NTSTATUS status) {
  static const auto toError = NativeFunction<decltype(&::RtlNtStatusToDosError)>("RtlNtStatusToDosError");
  const ULONG error = toError ? toError(status) : 0;
  return error != 0 ? error : ERROR_GEN_FAILURE;
}

// A counted string over `text`, or false when it is too long for one.
bool CountedString(std::wstring& text, UNICODE_STRING& counted) {
  if (text.size() * sizeof(wchar_t) > 0xFFF0) return false;
  counted.Buffer = text.data();
  counted.Length = static_cast<USHORT>(text.size() * sizeof(wchar_t));
  counted.MaximumLength = counted.Length;
  return true;
}

// NtCreateFile of `native`, relative to `root` when it is not null, never following a link at its
// end (FILE_OPEN_REPARSE_POINT) and with synchronous I/O, as CreateFileW gives.
std::uint32_t CreateNative(HANDLE root, std::wstring native, const SECURITY_ATTRIBUTES* security, DWORD access,
                           DWORD share, DWORD disposition, DWORD options, FileHandle& handle) {
  static const auto createFile = NativeFunction<decltype(&::NtCreateFile)>("NtCreateFile");
  if (!createFile) return ERROR_PROC_NOT_FOUND;
  UNICODE_STRING name{};
  if (!CountedString(native, name)) return ERROR_INVALID_NAME;
  OBJECT_ATTRIBUTES object{};
  object.Length = sizeof(object);
  object.RootDirectory = root;
  object.ObjectName = &name;
  object.Attributes = OBJ_CASE_INSENSITIVE;
  object.SecurityDescriptor = security ? security->lpSecurityDescriptor : nullptr;
  IO_STATUS_BLOCK status{};
  HANDLE opened = nullptr;
  const NTSTATUS result =
      createFile(&opened, access | SYNCHRONIZE, &object, &status, nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition,
                 options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
  if (result < 0) return NativeError(result);
  handle.Reset(opened);
  return 0;
}

// NtCreateFile(FILE_CREATE) of a folder named `native`, relative to `root` when it is not null.
std::uint32_t CreateFolderNative(HANDLE root, std::wstring native, const SECURITY_ATTRIBUTES* security, DWORD access,
                                 DWORD share, FileHandle& folder) {
  if (native.empty()) return ERROR_INVALID_NAME;
  return CreateNative(root, std::move(native), security, access, share, FILE_CREATE, FILE_DIRECTORY_FILE, folder);
}

// One component only: a relative name with a separator or a parent step would leave its folder,
// and a wildcard would make a listing's pattern match other entries.
bool IsOneComponent(const std::wstring& name) {
  return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:*?\"<>") == std::wstring::npos;
}

}  // namespace

std::uint32_t CreateAndOpenFolder(const std::wstring& path, const SECURITY_ATTRIBUTES* security, DWORD access,
                                  DWORD share, FileHandle& folder) {
  folder.Reset();
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kCreateFolder, path.c_str(), security))
    return injected;
  return CreateFolderNative(nullptr, NativePath(path), security, access, share, folder);
}

std::uint32_t CreateAndOpenFolderIn(HANDLE parent, const std::wstring& name, const SECURITY_ATTRIBUTES* security,
                                    DWORD access, DWORD share, FileHandle& folder) {
  folder.Reset();
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kCreateFolder, name.c_str(), security))
    return injected;
  if (!IsOneComponent(name)) return ERROR_INVALID_NAME;
  return CreateFolderNative(parent, name, security, access, share, folder);
}

std::uint32_t OpenInPastTheSeam(HANDLE parent, const std::wstring& name, DWORD access, DWORD share,
                                const SECURITY_ATTRIBUTES* security, EntryDisposition disposition, EntryKind kind,
                                FileHandle& opened) {
  opened.Reset();
  if (!IsOneComponent(name)) return ERROR_INVALID_NAME;
  const ULONG native = disposition == EntryDisposition::kOpen     ? FILE_OPEN
                       : disposition == EntryDisposition::kCreate ? FILE_CREATE
                                                                  : FILE_OPEN_IF;
  return CreateNative(parent, name, security, access, share, native,
                      kind == EntryKind::kFolder ? FILE_DIRECTORY_FILE : FILE_NON_DIRECTORY_FILE, opened);
}

std::uint32_t OpenFile(const std::wstring& path, DWORD access, DWORD share, const SECURITY_ATTRIBUTES* security,
                       DWORD disposition, DWORD flags, FileHandle& file) {
  file.Reset();
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kOpenFile, path.c_str(), security)) return injected;
  // `file` is already empty here, so this Reset closes nothing that could disturb the last error.
  // A failed open gives INVALID_HANDLE_VALUE, which FileHandle counts as empty.
  file.Reset(::CreateFileW(path.c_str(), access, share, const_cast<SECURITY_ATTRIBUTES*>(security), disposition, flags,
                           nullptr));
  // Success returns 0 even when CreateFileW leaves ERROR_ALREADY_EXISTS behind, as CREATE_ALWAYS
  // and OPEN_ALWAYS do for an existing file.
  return file ? 0 : LastError();
}

std::uint32_t ReadFile(HANDLE file, void* buffer, DWORD length, DWORD& read) {
  read = 0;
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kReadFile, nullptr, nullptr)) return injected;
  return Result(::ReadFile(file, buffer, length, &read, nullptr));
}

std::uint32_t ReadFileAt(HANDLE file, std::uint64_t offset, void* buffer, DWORD length, DWORD& read) {
  read = 0;
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kReadFile, nullptr, nullptr)) return injected;
  OVERLAPPED at{};
  // The offset travels as two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1. On a
  // synchronous handle the read also moves the file position, which affects a following ReadFile.
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  // With an OVERLAPPED, a synchronous read at the end of the file fails with ERROR_HANDLE_EOF,
  // where the plain read succeeds with 0 bytes; Result would pass that on as an error.
  if (::ReadFile(file, buffer, length, &read, &at)) return 0;
  // Reading from the end of the file on is no failure: nothing is read.
  const DWORD error = ::GetLastError();
  return error == ERROR_HANDLE_EOF ? 0 : (error != 0 ? error : ERROR_GEN_FAILURE);
}

// After an error, part of the bytes may already be in the file; nothing is rolled back here.
std::uint32_t WriteFile(HANDLE file, const void* bytes, DWORD length) {
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kWriteFile, nullptr, nullptr)) return injected;
  DWORD written = 0;
  if (!::WriteFile(file, bytes, length, &written, nullptr)) return LastError();
  return written == length ? 0 : ERROR_WRITE_FAULT;
}

// FlushFileBuffers needs a handle opened with write access.
std::uint32_t FlushFile(HANDLE file) {
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kFlushFile, nullptr, nullptr)) return injected;
  return Result(::FlushFileBuffers(file));
}

std::uint32_t CloseFile(FileHandle& file) {
  // A second close of the same owner ends here, before the seam is asked.
  if (!file) return ERROR_INVALID_HANDLE;
  const std::uint32_t injected = BeforeFileSystemCall(FileSystemCall::kCloseFile, nullptr, nullptr);
  // Release empties the owner first, so its destructor cannot close the same handle value again
  // after the system has reused it.
  const std::uint32_t error = Result(::CloseHandle(file.Release()));
  return injected ? injected : error;  // the handle is gone either way
}

// Makes the last component only; the parent folder must already exist.
std::uint32_t CreateFolder(const std::wstring& path, const SECURITY_ATTRIBUTES* security) {
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kCreateFolder, path.c_str(), security))
    return injected;
  return Result(::CreateDirectoryW(path.c_str(), const_cast<SECURITY_ATTRIBUTES*>(security)));
}

std::uint32_t RemoveFolder(const std::wstring& path) {
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kRemoveFolder, path.c_str(), nullptr)) return injected;
  return Result(::RemoveDirectoryW(path.c_str()));
}

// A read-only file is refused with ERROR_ACCESS_DENIED until SetAttributes has cleared that
// attribute.
std::uint32_t RemoveFile(const std::wstring& path) {
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kRemoveFile, path.c_str(), nullptr)) return injected;
  return Result(::DeleteFileW(path.c_str()));
}

std::uint32_t ReadAttributes(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  data = {};
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kReadAttributes, path.c_str(), nullptr))
    return injected;
  return Result(::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
}

// Replaces the settable attributes rather than adding to them, so to change one, pass the others
// along as well.
std::uint32_t SetAttributes(const std::wstring& path, DWORD attributes) {
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kSetAttributes, path.c_str(), nullptr))
    return injected;
  return Result(::SetFileAttributesW(path.c_str(), attributes));
}

std::uint32_t MoveFileTo(const std::wstring& from, const std::wstring& to, DWORD flags) {
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kMoveFile, from.c_str(), nullptr)) return injected;
  // Asked only after the first seam call has let the move through; unlike that one, it sees the
  // target and the flags.
  if (const auto refused = BeforeFileMove(from.c_str(), to.c_str(), flags)) return refused;
  return Result(::MoveFileExW(from.c_str(), to.c_str(), flags));
}

std::uint32_t CopyFileTo(const std::wstring& from, const std::wstring& to, bool failIfExists) {
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kCopyFile, from.c_str(), nullptr)) return injected;
  return Result(::CopyFileW(from.c_str(), to.c_str(), failIfExists));
}

std::uint32_t FindFirst(const std::wstring& pattern, WIN32_FIND_DATAW& entry, FindHandle& find) {
  find.Reset();
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kFindFirst, pattern.c_str(), nullptr)) return injected;
  // On success `entry` already holds the first match, so use it before FindNext overwrites it.
  find.Reset(::FindFirstFileW(pattern.c_str(), &entry));
  return find ? 0 : LastError();
}

std::uint32_t FindNext(HANDLE find, WIN32_FIND_DATAW& entry) {
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kFindNext, nullptr, nullptr)) return injected;
  return Result(::FindNextFileW(find, &entry));
}

std::uint32_t ReadHandleAttributes(HANDLE file, DWORD& attributes) {
  attributes = 0;
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kReadHandleAttributes, nullptr, nullptr))
    return injected;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof(tag))) return LastError();
  attributes = tag.FileAttributes;
  return 0;
}

std::uint32_t ReadHandleInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION& information) {
  information = {};
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kReadHandleAttributes, nullptr, nullptr))
    return injected;
  return Result(::GetFileInformationByHandle(file, &information));
}

std::uint32_t OpenFolderIn(HANDLE parent, const std::wstring& name, DWORD access, DWORD share, FileHandle& folder) {
  folder.Reset();
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kOpenFile, name.c_str(), nullptr)) return injected;
  // Without a parent, the root of a volume or share: "\??\C:\", "\??\UNC\server\share\".
  const bool root = !parent && name.rfind(L"\\??\\", 0) == 0 && name.back() == L'\\';
  if (!root && (!parent || !IsOneComponent(name))) return ERROR_INVALID_NAME;
  return CreateNative(parent, name, nullptr, access, share, FILE_OPEN, FILE_DIRECTORY_FILE, folder);
}

std::uint32_t ReadEntryAttributesIn(HANDLE parent, const std::wstring& name, DWORD& attributes) {
  attributes = 0;
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kReadAttributes, name.c_str(), nullptr))
    return injected;
  if (!parent || !IsOneComponent(name)) return ERROR_INVALID_NAME;
  using QueryDirectory = NTSTATUS(NTAPI*)(HANDLE, HANDLE, void*, void*, IO_STATUS_BLOCK*, void*, ULONG,
                                          FILE_INFORMATION_CLASS, BOOLEAN, UNICODE_STRING*, BOOLEAN);
  static const auto query = NativeFunction<QueryDirectory>("NtQueryDirectoryFile");
  if (!query) return ERROR_PROC_NOT_FOUND;
  // A listing keeps the pattern of its handle's first query (later patterns are ignored, on
  // Windows and under Wine alike), so each query gets a handle of its own: the same folder,
  // opened again relative to `parent` by an empty name.
  FileHandle listing;
  if (const auto error =
          CreateNative(parent, L"", nullptr, FILE_LIST_DIRECTORY,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, FILE_DIRECTORY_FILE, listing))
    return error;
  // FILE_DIRECTORY_INFORMATION with room for the longest name.
  struct DirectoryEntry {
    ULONG nextEntryOffset, fileIndex;
    LARGE_INTEGER creation, lastAccess, lastWrite, change, endOfFile, allocation;
    ULONG fileAttributes, fileNameLength;
    WCHAR fileName[MAX_PATH];
  } entry{};
  std::wstring pattern = name;
  UNICODE_STRING counted{};
  if (!CountedString(pattern, counted)) return ERROR_INVALID_NAME;
  IO_STATUS_BLOCK status{};
  const NTSTATUS result = query(listing.Get(), nullptr, nullptr, nullptr, &status, &entry, sizeof(entry),
                                FileDirectoryInformation, TRUE, &counted, TRUE);
  if (result == static_cast<NTSTATUS>(0x80000006L) || result == static_cast<NTSTATUS>(0xC000000FL))
    return ERROR_FILE_NOT_FOUND;  // STATUS_NO_MORE_FILES, STATUS_NO_SUCH_FILE
  if (result < 0) return NativeError(result);
  attributes = entry.fileAttributes;
  return 0;
}

std::uint32_t CreateFileIn(HANDLE folder, const std::wstring& name, DWORD access, DWORD share, FileHandle& file) {
  file.Reset();
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kOpenFile, name.c_str(), nullptr)) return injected;
  if (!folder || !IsOneComponent(name)) return ERROR_INVALID_NAME;
  return CreateNative(folder, name, nullptr, access, share, FILE_CREATE, FILE_NON_DIRECTORY_FILE, file);
}

std::uint32_t MoveFileIn(HANDLE file, HANDLE folder, const std::wstring& name, bool replace,
                         const std::wstring& shownFrom, const std::wstring& shownTo) {
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kMoveFile, shownFrom.c_str(), nullptr))
    return injected;
  if (const auto refused = BeforeFileMove(shownFrom.c_str(), shownTo.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0))
    return refused;
  if (!folder || !IsOneComponent(name)) return ERROR_INVALID_NAME;
  // Straight to the native call: Wine's SetFileInformationByHandle(FileRenameInfo) makes the name
  // a full path against the current folder, and with a RootDirectory it fails (error 87).
  using SetInformation = NTSTATUS(NTAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, FILE_INFORMATION_CLASS);
  static const auto setInformation = NativeFunction<SetInformation>("NtSetInformationFile");
  if (!setInformation) return ERROR_PROC_NOT_FOUND;
  const std::size_t nameBytes = name.size() * sizeof(wchar_t);
  std::vector<std::uint8_t> buffer(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = replace ? TRUE : FALSE;
  rename->RootDirectory = folder;
  rename->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(rename->FileName, name.data(), nameBytes);
  IO_STATUS_BLOCK status{};
  const NTSTATUS result =
      setInformation(file, &status, buffer.data(), static_cast<ULONG>(buffer.size()), FileRenameInformation);
  return result < 0 ? NativeError(result) : 0;
}

std::uint32_t OpenEntryIn(HANDLE parent, const std::wstring& name, DWORD access, DWORD share, FileHandle& entry) {
  entry.Reset();
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kOpenFile, name.c_str(), nullptr)) return injected;
  if (!parent || !IsOneComponent(name)) return ERROR_INVALID_NAME;
  // Backup intent: a folder opens as a file does, whatever its kind.
  return CreateNative(parent, name, nullptr, access, share, FILE_OPEN, FILE_OPEN_FOR_BACKUP_INTENT, entry);
}

std::uint32_t ReadFolderEntries(HANDLE folder, bool restart, void* buffer, DWORD size) {
  if (const auto injected =
          BeforeFileSystemCall(restart ? FileSystemCall::kFindFirst : FileSystemCall::kFindNext, nullptr, nullptr))
    return injected;
  return Result(::GetFileInformationByHandleEx(
      folder, restart ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo, buffer, size));
}

std::uint32_t ReadHandleName(HANDLE file, std::wstring& name) {
  name.clear();
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kReadHandleAttributes, nullptr, nullptr))
    return injected;
  // A path within a volume reaches 32767 characters.
  std::vector<BYTE> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
  if (!::GetFileInformationByHandleEx(file, FileNameInfo, info, DWORD(buffer.size()))) return LastError();
  name.assign(info->FileName, info->FileNameLength / sizeof(wchar_t));
  return 0;
}

std::uint32_t ReadHandleSecurity(HANDLE file, LocalMemory& descriptor) {
  descriptor.Reset();
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kReadHandleAttributes, nullptr, nullptr))
    return injected;
  PSECURITY_DESCRIPTOR read = nullptr;
  const DWORD error = ::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                        nullptr, nullptr, nullptr, nullptr, &read);
  if (error != ERROR_SUCCESS) return error;
  descriptor.Reset(read);
  return 0;
}

std::uint32_t ReadVolumeFlags(HANDLE file, DWORD& flags) {
  flags = 0;
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kReadHandleAttributes, nullptr, nullptr))
    return injected;
  return Result(::GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0));
}

std::uint32_t DeleteThroughHandle(HANDLE file) {
  if (const auto injected = BeforeFileSystemCall(FileSystemCall::kDeleteOnClose, nullptr, nullptr)) return injected;
  // FILE_DISPOSITION_INFO_EX (class 21): FILE_DISPOSITION_DELETE | FILE_DISPOSITION_POSIX_SEMANTICS |
  // FILE_DISPOSITION_IGNORE_READONLY_ATTRIBUTE.
  struct {
    ULONG flags;
  } dispositionEx{0x1 | 0x2 | 0x10};
  if (::SetFileInformationByHandle(file, static_cast<FILE_INFO_BY_HANDLE_CLASS>(21), &dispositionEx,
                                   sizeof(dispositionEx)))
    return 0;
  const std::uint32_t error = LastError();
  if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION) return error;
  FILE_DISPOSITION_INFO dispose{TRUE};
  return Result(::SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof(dispose)));
}

}  // namespace fw::fs
