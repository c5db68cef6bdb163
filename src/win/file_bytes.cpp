#include "win/file_bytes.h"

#include <windows.h>

#include <utility>

#include "win/file_system.h"
#include "win/last_call_failure.h"

namespace fw {
namespace {

constexpr DWORD kBlock = 64 * 1024;

}  // namespace

WholeFile ReadWholeFile(const std::wstring& path) {
  WholeFile whole;
  FileHandle file;
  if (const auto error =
          fs::OpenFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, file)) {
    whole.failure = StepFailure(L"opening " + path, error);
    return whole;
  }
  // The size of a file already opened: the layer has no call of this kind, and a handle that
  // opened cleanly answers it (the reads behind it, which a medium can fail, go through the layer).
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Get(), &size)) {
    whole.failure = LastCallFailure(L"measuring ", path);
    return whole;
  }
  if (size.HighPart != 0) {
    whole.failure = StepFailure(L"measuring " + path, ERROR_FILE_TOO_LARGE);
    return whole;
  }
  std::vector<std::uint8_t> bytes(size.LowPart);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = bytes.size() - done < kBlock ? DWORD(bytes.size() - done) : kBlock;
    DWORD read = 0;
    if (const auto error = fs::ReadFile(file.Get(), bytes.data() + done, chunk, read)) {
      whole.failure = StepFailure(L"reading " + path, error);
      return whole;
    }
    if (read == 0) {
      whole.failure = StepFailure(L"reading " + path, ERROR_HANDLE_EOF);
      return whole;
    }
    done += read;
  }
  whole.bytes = std::move(bytes);
  return whole;
}

StepFailure WriteBytesTo(const FileHandle& target, const std::uint8_t* bytes, std::size_t length,
                         const std::wstring& what) {
  while (length > 0) {
    const DWORD chunk = length < kBlock ? DWORD(length) : kBlock;
    if (const auto error = fs::WriteFile(target.Get(), bytes, chunk)) return StepFailure(L"writing " + what, error);
    bytes += chunk;
    length -= chunk;
  }
  return {};
}

}  // namespace fw
