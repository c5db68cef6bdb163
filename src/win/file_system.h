// The tool's own thin layer over the Win32 file-system calls, as an archiver keeps its file
// wrappers: each function makes one system call and returns 0 or the system error captured at
// that call (never read later, after other calls or cleanup have run). Every call first asks the
// seam of file_system_seam.h, so a test build can make any one of them fail with a chosen error;
// the product's seam lets every call through.
//
// Usage: a caller keeps the error beside its own step words, e.g.
//   if (const auto error = fs::CreateFolder(folder, &security)) return StepFailure(L"...", error);
// Handles come back in the RAII owners of handles.h; CloseFile is the checked close for a file
// that was written (the owner's own close ignores the result).
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "win/handles.h"

namespace fw::fs {

// CreateFileW; `file` holds the handle when 0 is returned.
std::uint32_t OpenFile(const std::wstring& path, DWORD access, DWORD share, const SECURITY_ATTRIBUTES* security,
                       DWORD disposition, DWORD flags, FileHandle& file);
// ReadFile of up to `length` bytes; `read` is 0 at the end of the file.
std::uint32_t ReadFile(HANDLE file, void* buffer, DWORD length, DWORD& read);
// ReadFile of up to `length` bytes from `offset`, whatever the handle's position; `read` is 0 at the
// end of the file. (A seam call of the kind kReadFile.)
std::uint32_t ReadFileAt(HANDLE file, std::uint64_t offset, void* buffer, DWORD length, DWORD& read);
// WriteFile of all `length` bytes: a short write is ERROR_WRITE_FAULT.
std::uint32_t WriteFile(HANDLE file, const void* bytes, DWORD length);
// FlushFileBuffers: what was written is on the medium (a card may go at any moment).
std::uint32_t FlushFile(HANDLE file);
// CloseHandle, checked: the last chance for a written file to report a failed write. The handle
// is closed whatever the result.
std::uint32_t CloseFile(FileHandle& file);

// CreateDirectoryW: ERROR_ALREADY_EXISTS when anything of that name is there.
std::uint32_t CreateFolder(const std::wstring& path, const SECURITY_ATTRIBUTES* security);
// Makes a folder and opens it in one call (NtCreateFile, FILE_CREATE): nobody can put anything in
// its place between the making and the opening. `path` is a full path; `share` what others may
// do while `folder` holds it. ERROR_ALREADY_EXISTS when anything of that name is there, a link
// included.
std::uint32_t CreateAndOpenFolder(const std::wstring& path, const SECURITY_ATTRIBUTES* security, DWORD access,
                                  DWORD share, FileHandle& folder);
// The same, `name` (one component) made inside the folder `parent` holds: whatever becomes of the
// paths that lead to `parent`, the new folder lies in it.
std::uint32_t CreateAndOpenFolderIn(HANDLE parent, const std::wstring& name, const SECURITY_ATTRIBUTES* security,
                                    DWORD access, DWORD share, FileHandle& folder);
// How OpenInPastTheSeam treats an entry of that name: open what is there, make a new one (ERROR_ALREADY_EXISTS
// when anything of that name is there), or either.
enum class EntryDisposition { kOpen, kCreate, kOpenOrCreate };
enum class EntryKind { kFile, kFolder };
// NtCreateFile of `name` (one component) inside the folder `parent` holds, as itself (a link is
// opened as the link, never followed), a file or a folder as `kind` says (the other kind is
// refused): whatever becomes of the paths that lead to `parent`, what is opened lies in it. It
// does not ask the seam: it serves the update journal alone, which reports the failures the seam
// makes and so must not be one of them.
std::uint32_t OpenInPastTheSeam(HANDLE parent, const std::wstring& name, DWORD access, DWORD share,
                                const SECURITY_ATTRIBUTES* security, EntryDisposition disposition, EntryKind kind,
                                FileHandle& opened);
// RemoveDirectoryW of an empty folder (or of a folder link itself).
std::uint32_t RemoveFolder(const std::wstring& path);
// DeleteFileW.
std::uint32_t RemoveFile(const std::wstring& path);
// GetFileAttributesExW (without following a final link): ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND when nothing is there.
std::uint32_t ReadAttributes(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data);
// SetFileAttributesW.
std::uint32_t SetAttributes(const std::wstring& path, DWORD attributes);
// MoveFileExW; with MOVEFILE_REPLACE_EXISTING the one-step replacement of a finished file.
std::uint32_t MoveFileTo(const std::wstring& from, const std::wstring& to, DWORD flags);
// CopyFileW.
std::uint32_t CopyFileTo(const std::wstring& from, const std::wstring& to, bool failIfExists);

// FindFirstFileW; `find` holds the search when 0 is returned. ERROR_FILE_NOT_FOUND: no match.
std::uint32_t FindFirst(const std::wstring& pattern, WIN32_FIND_DATAW& entry, FindHandle& find);
// FindNextFileW; ERROR_NO_MORE_FILES ends the search.
std::uint32_t FindNext(HANDLE find, WIN32_FIND_DATAW& entry);

// GetFileInformationByHandleEx(FileAttributeTagInfo): the attributes of what the handle opened,
// which tell a link opened itself from its target.
std::uint32_t ReadHandleAttributes(HANDLE file, DWORD& attributes);

// GetFileInformationByHandle: the attributes, times and size of what the handle opened. (Kind
// kReadHandleAttributes.)
std::uint32_t ReadHandleInformation(HANDLE file, BY_HANDLE_FILE_INFORMATION& information);

// Calls relative to a folder's handle: whatever becomes of the paths that lead to that folder,
// they act inside it, and none follows a link at the name it is given. `name` is one component
// (no separator, wildcard, "." or ".."); ERROR_INVALID_NAME otherwise.

// NtCreateFile(FILE_OPEN) of the folder `name` inside `parent`, as itself (FILE_OPEN_REPARSE_POINT):
// Windows opens a junction or symbolic link as the link, whose handle then shows
// FILE_ATTRIBUTE_REPARSE_POINT (ReadHandleAttributes). With a null `parent`, `name` is the native
// name of a volume's or share's root: "\??\C:\", "\??\UNC\server\share\". (A seam call of the
// kind kOpenFile.)
std::uint32_t OpenFolderIn(HANDLE parent, const std::wstring& name, DWORD access, DWORD share, FileHandle& folder);
// The attributes of the entry `name` as the listing of the folder `parent` shows it
// (NtQueryDirectoryFile): a link is a reparse point there even where opening it opens what it
// points to (a host link under Wine). ERROR_FILE_NOT_FOUND when there is none. (kReadAttributes.)
std::uint32_t ReadEntryAttributesIn(HANDLE parent, const std::wstring& name, DWORD& attributes);
// NtCreateFile(FILE_CREATE) of the file `name` inside `folder`, opened with `access` and `share`:
// ERROR_ALREADY_EXISTS when anything of that name is there, a link included. (kOpenFile.)
std::uint32_t CreateFileIn(HANDLE folder, const std::wstring& name, DWORD access, DWORD share, FileHandle& file);
// NtSetInformationFile(FileRenameInformation) of what `file` opened (with DELETE access) to `name`
// inside `folder`, replacing a file of that name when `replace` is set. A replacement replaces
// the name only: a link there is replaced itself, never what it points to, and a file with
// other hard links keeps its bytes under those. `shownFrom` and `shownTo` (the full paths) are
// for the seam alone. (kMoveFile; the seam's move rules apply.)
std::uint32_t MoveFileIn(HANDLE file, HANDLE folder, const std::wstring& name, bool replace,
                         const std::wstring& shownFrom, const std::wstring& shownTo);

// Opens `name` (one component) inside the folder `parent` holds, as itself (NtCreateFile,
// FILE_OPEN with FILE_OPEN_REPARSE_POINT: a link or junction is opened, never what it leads to;
// a folder or a file alike). Whatever becomes of the paths that lead to `parent`, the entry opened
// is one of its own. (A seam call of the kind kOpenFile.)
std::uint32_t OpenEntryIn(HANDLE parent, const std::wstring& name, DWORD access, DWORD share, FileHandle& entry);
// GetFileInformationByHandleEx(FileIdBothDirectory[Restart]Info): the next entries of the folder
// `folder` holds into `buffer` (FILE_ID_BOTH_DIR_INFO records), from its first when `restart`.
// ERROR_NO_MORE_FILES when no entry is left. (Seam calls of the kinds kFindFirst, kFindNext.)
std::uint32_t ReadFolderEntries(HANDLE folder, bool restart, void* buffer, DWORD size);
// GetFileInformationByHandleEx(FileNameInfo): the path of what the handle opened, within its
// volume ("\Windows\Temp\x"), as the system resolved it. (Kind kReadHandleAttributes.)
std::uint32_t ReadHandleName(HANDLE file, std::wstring& name);
// GetSecurityInfo of the owner and the access list of what the handle opened (READ_CONTROL).
// (Kind kReadHandleAttributes.)
std::uint32_t ReadHandleSecurity(HANDLE file, LocalMemory& descriptor);
// GetVolumeInformationByHandleW: the file-system flags (FILE_PERSISTENT_ACLS, ...) of the volume
// the handle lies on. (Kind kReadHandleAttributes.)
std::uint32_t ReadVolumeFlags(HANDLE file, DWORD& flags);
// The deletion of what the handle opened (DELETE access) when it is closed: first as
// FILE_DISPOSITION_INFO_EX with POSIX semantics (the name goes at once, even while another handle
// still holds the file) and a read-only attribute ignored; else, where the system does not take
// that form (error 87, as Wine 8 answers), as FILE_DISPOSITION_INFO. (Kind kDeleteOnClose.)
std::uint32_t DeleteThroughHandle(HANDLE file);

}  // namespace fw::fs
