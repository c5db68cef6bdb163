// A program file's layout by its path, for the tests' expectations: the file opened for reading
// and read by the package test's own rule (ReadProgramLayout), as the product reads the file it
// opened. 0 (false) where the file cannot be opened or its headers mapped.
#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "pe/appended_package.h"
#include "win/handles.h"

namespace fw::test {

inline fw::FileHandle OpenProgramForReading(const std::wstring& path) {
  return fw::FileHandle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
}

inline std::optional<fw::ProgramLayout> ProgramLayoutOf(const std::wstring& path) {
  const fw::FileHandle file = OpenProgramForReading(path);
  fw::ProgramLayout layout;
  if (!file || fw::ReadProgramLayout(file.Get(), layout).Failed()) return std::nullopt;
  return layout;
}

// The computed program image; a file whose headers lie outside it is image as a whole.
inline std::uint32_t ImageSizeOf(const std::wstring& path) {
  const auto layout = ProgramLayoutOf(path);
  return layout ? layout->imageSize : 0;
}
// The file's length (low 32 bits).
inline std::uint32_t FileLengthOf(const std::wstring& path) {
  const fw::FileHandle file = OpenProgramForReading(path);
  return file ? ::GetFileSize(file.Get(), nullptr) : 0;
}
// Where a package behind the image ends: at a certificate that ends the file, else the file's end.
inline std::uint32_t LengthWithoutCertificateOf(const std::wstring& path) {
  const auto layout = ProgramLayoutOf(path);
  return layout ? layout->lengthWithoutCertificate : 0;
}
inline bool HasAppendedPackage(const std::wstring& path) {
  const auto layout = ProgramLayoutOf(path);
  return layout && layout->HasPackage();
}

}  // namespace fw::test
