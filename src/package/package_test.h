// Whether an executable carries a package: everything behind its computed program image.
#pragma once
#include <cstdint>
#include <string>

namespace fw {

// The computed program image length; 0 when the file cannot be opened or mapped. A file whose
// headers lie outside it has no readable image: its whole length is taken as the image, so no
// package is seen in it.
std::uint32_t GetImageSize(const std::wstring& path);
// The file's length (low 32 bits); 0 when it cannot be opened for reading.
std::uint32_t GetFileLength(const std::wstring& path);
// True when the two lengths differ.
bool HasAppendedPackage(const std::wstring& path);

}  // namespace fw
