// Whether an executable carries a package: everything behind its computed program image, up to a
// certificate that ends the file (a signed program's Authenticode table is no part of a package).
#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/step_failure.h"
#include "pe/certificate_table.h"

namespace fw {

// What the package test reads from one look at an opened program file's headers.
struct ProgramLayout {
  std::uint32_t imageSize = 0;                 // the computed program image (the file's length when unreadable)
  std::uint32_t lengthWithoutCertificate = 0;  // where a package behind the image ends
  std::uint64_t fileLength = 0;
  std::optional<CertificateTable> securityEntry;  // as the headers state it
  bool HasPackage() const { return lengthWithoutCertificate != imageSize; }
};
// Reads the layout through `file` (opened for reading), so that what is examined is the file
// that was opened, whatever its path names by now. The failure names the call that failed.
StepFailure ReadProgramLayout(HANDLE file, ProgramLayout& layout);

}  // namespace fw
