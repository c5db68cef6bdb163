// The bytes of an archive as its readers see them: a window of a file (a self-extracting
// updater's package behind its program image), or a buffer. Pure: the Windows shell reads the
// file, the native tests and the fuzz targets hand a buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fw {

class ArchiveBytes {
 public:
  virtual ~ArchiveBytes() = default;
  // The window's length in bytes.
  virtual std::uint64_t Length() const = 0;
  // Copies up to `size` bytes from `offset` into `buffer`; the count copied, less than asked at
  // the window's end or when a read failed (Error() then says why).
  virtual std::size_t Read(std::uint64_t offset, void* buffer, std::size_t size) = 0;
  // The system error of the first read that failed; 0 when none did.
  virtual std::uint32_t Error() const = 0;
};

// A buffer in memory: never fails.
class BufferBytes : public ArchiveBytes {
 public:
  BufferBytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  std::uint64_t Length() const override { return m_size; }
  std::size_t Read(std::uint64_t offset, void* buffer, std::size_t size) override {
    if (offset >= m_size) return 0;
    const std::size_t count = size < m_size - offset ? size : std::size_t(m_size - offset);
    if (count) std::memcpy(buffer, m_data + offset, count);
    return count;
  }
  std::uint32_t Error() const override { return 0; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
};

}  // namespace fw
