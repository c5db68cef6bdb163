#include "package/split_executable.h"

#include <windows.h>

#include <vector>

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

  FileHandle input(::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!input) return L"";
  // The whole file as it is now, which may differ from the length measured above.
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(input.Get(), &size) || size.HighPart != 0) return L"";
  std::vector<std::uint8_t> bytes(size.LowPart);
  DWORD read = 0;
  if (!bytes.empty() && (!::ReadFile(input.Get(), bytes.data(), DWORD(bytes.size()), &read, nullptr) ||
                         read != bytes.size()))
    return L"";
  input.Reset();

  // A file shorter than its image carries no package; the buffer must also hold what is written.
  if (length < image || image > bytes.size() || length > bytes.size()) return L"";
  if (!WriteIfCreated(programCopy, bytes.data(), image)) return L"";
  const std::wstring archive = MakeTempFileName();
  if (!WriteIfCreated(archive, bytes.data() + image, length - image)) return L"";
  return archive;
}

}  // namespace fw
