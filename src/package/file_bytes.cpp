#include "package/file_bytes.h"

#include <windows.h>

namespace fw {
namespace {

constexpr DWORD kBlock = 64 * 1024;

bool WriteAll(HANDLE file, const std::uint8_t* bytes, std::size_t length) {
  while (length > 0) {
    const DWORD chunk = length < kBlock ? DWORD(length) : kBlock;
    DWORD written = 0;
    if (!::WriteFile(file, bytes, chunk, &written, nullptr) || written != chunk) return false;
    bytes += chunk;
    length -= chunk;
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::wstring& path) {
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Get(), &size) || size.HighPart != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(size.LowPart);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = bytes.size() - done < kBlock ? DWORD(bytes.size() - done) : kBlock;
    DWORD read = 0;
    if (!::ReadFile(file.Get(), bytes.data() + done, chunk, &read, nullptr) || read == 0) return std::nullopt;
    done += read;
  }
  return bytes;
}

bool WriteWholeFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  const bool written = WriteAll(file.Get(), bytes.data(), bytes.size()) && ::FlushFileBuffers(file.Get());
  return ::CloseHandle(file.Release()) && written;
}

bool AppendFileTo(const FileHandle& target, const std::wstring& source) {
  FileHandle input(::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!input) return false;
  std::vector<std::uint8_t> buffer(kBlock);
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(input.Get(), buffer.data(), kBlock, &read, nullptr)) return false;
    if (read == 0) return true;
    if (!WriteAll(target.Get(), buffer.data(), read)) return false;
  }
}

}  // namespace fw
