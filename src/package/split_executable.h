#pragma once
#include <cstdint>
#include <string>

namespace fw {

// Writes the program image of `source` (its computed length) to `programCopy` and the package
// behind it (up to a certificate that ends a signed file) to a fresh temporary archive
// (MakeTempFileName). A signed source's copy has its checksum and security directory cleared,
// as it carries no certificate. The whole source is read, whatever part of it is kept. Returns
// the archive's path, or an empty string when the source cannot be read, a write fails, or the
// file is shorter than its image. A copy or archive that cannot be created is skipped, as the
// callers' existence tests then notice. A copy or archive whose write or close fails gives no
// archive; a short archive is removed again. `systemError`, when given, receives the error of the
// failed call (ERROR_BAD_FORMAT for a file shorter than its image), 0 when an archive is returned.
std::wstring SplitExecutable(const std::wstring& programCopy, const std::wstring& source,
                             std::uint32_t* systemError = nullptr);

}  // namespace fw
