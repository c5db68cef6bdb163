#include "package/split_executable.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "package/file_bytes.h"
#include "package/package_test.h"
#include "package/temp_file_name.h"
#include "win/handles.h"

namespace fw {
namespace {

// False only when the file opened and the write failed; a file that cannot be created is
// passed over.
bool WriteIfCreated(const std::wstring& path, const std::uint8_t* bytes, DWORD length) {
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return true;
  DWORD written = 0;
  return ::WriteFile(file.Get(), bytes, length, &written, nullptr) && written == length;
}

}  // namespace

std::wstring SplitExecutable(const std::wstring& programCopy, const std::wstring& source) {
  const std::uint32_t image = GetImageSize(source);
  const std::uint32_t length = GetFileLength(source);

  // The whole file as it is now, which may differ from the length measured above.
  const std::optional<std::vector<std::uint8_t>> whole = ReadWholeFile(source);
  if (!whole) return L"";
  const std::vector<std::uint8_t>& bytes = *whole;

  // A file shorter than its image carries no package; the buffer must also hold what is written.
  if (length < image || image > bytes.size() || length > bytes.size()) return L"";
  if (!WriteIfCreated(programCopy, bytes.data(), image)) return L"";
  const std::wstring archive = MakeTempFileName();
  if (!WriteIfCreated(archive, bytes.data() + image, length - image)) return L"";
  return archive;
}

}  // namespace fw
