// Archives written entry by entry with the ZIP library, names and bytes exactly as given: what
// the tool's own packer would never write (odd names, an entry named like the program copy).
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <unzip.h>
#include <zip.h>
// After the two above, which bring the declarations it builds on.
#include <iowin32.h>

#include <string>
#include <utility>
#include <vector>

namespace fw::test {

// Writes an archive whose entries carry exactly the given raw names and texts, deflated or
// stored (method 0).
inline void WriteRawArchive(const std::wstring& path, const std::vector<std::pair<std::string, std::string>>& entries,
                            int method = Z_DEFLATED) {
  zlib_filefunc64_def functions{};
  fill_win32_filefunc64W(&functions);
  zipFile zip = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, text] : entries) {
    zip_fileinfo info{};
    info.tmz_date.tm_year = 2024;
    info.tmz_date.tm_mday = 1;
    ASSERT_EQ(
        zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, method == 0 ? 0 : 6),
        ZIP_OK);
    zipWriteInFileInZip(zip, text.data(), unsigned(text.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
}

}  // namespace fw::test
