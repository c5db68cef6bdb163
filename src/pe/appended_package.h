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

// The computed program image length; 0 when the file cannot be opened or mapped. A file whose
// headers lie outside it has no readable image: its whole length is taken as the image, so no
// package is seen in it.
std::uint32_t GetImageSize(const std::wstring& path);
// The file's length (low 32 bits); 0 when it cannot be opened for reading.
std::uint32_t GetFileLength(const std::wstring& path);
// Where a package behind the image ends: the offset of a certificate table that ends the file
// and lies behind the image, else the file's length (low 32 bits). 0 when the file cannot be
// opened or mapped. A damaged security directory (past the end, over the image) counts as none.
std::uint32_t GetLengthWithoutCertificate(const std::wstring& path);
// True when the image ends before the length without a certificate: a package lies between.
bool HasAppendedPackage(const std::wstring& path);

}  // namespace fw
