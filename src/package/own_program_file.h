// The running updater's own file, opened once at start and read only through that handle: a
// program's file can be renamed while it runs and another put at its path, so every later read
// by path could read that other file. The handle shares reading only, so nothing can write,
// rename or delete the file while the updater holds it.
#pragma once
#include <optional>
#include <string>

#include "base/step_failure.h"
#include "package/certificate_table.h"
#include "package/package_test.h"
#include "win/handles.h"

namespace fw {

struct OwnProgramFile {
  std::wstring strPath;  // the path it was opened by (for messages only)
  FileHandle file;
  ProgramLayout layout;  // read through `file`
};

// Opens `path` for reading without write or delete sharing and reads its layout through the handle.
StepFailure OpenOwnProgramFile(const std::wstring& path, OwnProgramFile& own);

// When `runningEntry` (the security directory of the running image's own headers) names a
// certificate table, the opened file's headers must name one at the same offset and of the same
// size: else it is not the file this program was started from (renamed away, and another put
// at its path, before it was opened), and it is refused.
StepFailure CheckRunningCertificate(const OwnProgramFile& own, const std::optional<CertificateTable>& runningEntry);

// The security directory entry of this process's image, as the loader mapped its headers.
std::optional<CertificateTable> RunningImageSecurityEntry();

}  // namespace fw
