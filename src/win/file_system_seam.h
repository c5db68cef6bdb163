// A link-time seam under the file-system layer (file_system.h): every call of the layer asks it
// first. The product links the definition of file_system_seam.cpp, which lets every call through;
// the simulator build and the Windows tests link their own (tests/sim/file_failure_sim.cpp), which
// counts the calls, records what they were handed, and can make a chosen one fail. Nothing at run
// time can change which one a program has.
#pragma once
#include <windows.h>

#include <cstdint>

namespace fw {

enum class FileSystemCall {
  kOpenFile,
  kReadFile,
  kWriteFile,
  kFlushFile,
  kCloseFile,
  kCreateFolder,
  kRemoveFolder,
  kRemoveFile,
  kReadAttributes,
  kSetAttributes,
  kMoveFile,
  kCopyFile,
  kFindFirst,
  kFindNext,
  kReadHandleAttributes,
  kDeleteOnClose,
};

// Called before the layer makes `call`; `path` is null for a call on a handle, `security` null
// unless the call creates something with security attributes. Returns 0 to let the call be made,
// or the system error the layer reports for it instead.
std::uint32_t BeforeFileSystemCall(FileSystemCall call, const wchar_t* path, const SECURITY_ATTRIBUTES* security);

// Called when BeforeFileSystemCall has let a move (kMoveFile) through, with both names and the
// MoveFileExW flags: 0 to make the move, or the system error the layer reports instead. The tests'
// seam refuses here what Windows refuses and Wine allows (a replacement of a read-only file).
std::uint32_t BeforeFileMove(const wchar_t* from, const wchar_t* to, DWORD flags);

}  // namespace fw
