// The running updater's own file, opened once at start and read only through that handle: a
// program's file can be renamed while it runs and another put at its path, so every later read
// by path could read that other file. The handle shares reading only, so nothing can write,
// rename or delete the file while the updater holds it.
#pragma once
#include <string>

#include "base/step_failure.h"
#include "pe/appended_package.h"
#include "win/handles.h"

namespace fw {

struct OwnProgramFile {
  std::wstring strPath;  // the path it was opened by (for messages only)
  FileHandle file;
  ProgramLayout layout;  // read through `file`
};

// Opens `path` for reading without write or delete sharing and reads its layout through the handle.
StepFailure OpenOwnProgramFile(const std::wstring& path, OwnProgramFile& own);

// Proves that the opened file is the file `runningImage` (the base of an image the system mapped:
// the product's is the running program's own, RunningImage()) was mapped from: the file is mapped
// as an image through the held handle and the system asked whether the two mapped files are the
// same (NtAreMappedFilesTheSame). A file renamed away and replaced by another before it was
// opened is refused, however its headers and certificate read. What cannot be asked (the call
// missing, the file not mappable as an image) is refused too: the file cannot be proved.
StepFailure CheckIsRunningImage(const OwnProgramFile& own, const void* runningImage);

// The base of this process's own image, as the loader mapped it.
const void* RunningImage();

}  // namespace fw
