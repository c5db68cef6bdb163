#include "win/file_bytes.h"

#include <windows.h>

#include "win/file_system.h"

namespace fw {
namespace {

constexpr DWORD kBlock = 64 * 1024;

// Keeps the error of a failed call for a caller that asked for it.
bool FailedWith(std::uint32_t* systemError, DWORD error) {
  if (systemError) *systemError = error;
  return false;
}

bool WriteAll(HANDLE file, const std::uint8_t* bytes, std::size_t length, std::uint32_t* systemError = nullptr) {
  while (length > 0) {
    const DWORD chunk = length < kBlock ? DWORD(length) : kBlock;
    if (const auto error = fs::WriteFile(file, bytes, chunk)) return FailedWith(systemError, error);
    bytes += chunk;
    length -= chunk;
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::wstring& path, std::uint32_t* systemError) {
  FileHandle file;
  if (const auto error =
          fs::OpenFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, file))
    return FailedWith(systemError, error), std::nullopt;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Get(), &size)) return FailedWith(systemError, ::GetLastError()), std::nullopt;
  if (size.HighPart != 0) return FailedWith(systemError, ERROR_FILE_TOO_LARGE), std::nullopt;
  std::vector<std::uint8_t> bytes(size.LowPart);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = bytes.size() - done < kBlock ? DWORD(bytes.size() - done) : kBlock;
    DWORD read = 0;
    if (const auto error = fs::ReadFile(file.Get(), bytes.data() + done, chunk, read))
      return FailedWith(systemError, error), std::nullopt;
    if (read == 0) return FailedWith(systemError, ERROR_HANDLE_EOF), std::nullopt;
    done += read;
  }
  return bytes;
}

bool WriteBytesTo(const FileHandle& target, const std::uint8_t* bytes, std::size_t length, std::uint32_t* systemError) {
  return WriteAll(target.Get(), bytes, length, systemError);
}

}  // namespace fw
