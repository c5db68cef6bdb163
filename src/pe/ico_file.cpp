#include "pe/ico_file.h"

#include <cstring>

#include "base/little_endian.h"

namespace fw {
namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

// A bounded reader over the file's bytes.
class Cursor {
 public:
  Cursor(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  bool Take(std::size_t count, const std::uint8_t*& out) {
    if (m_pos > m_size || m_size - m_pos < count) return false;
    out = m_data + m_pos;
    m_pos += count;
    return true;
  }
  void Seek(std::size_t pos) { m_pos = pos; }  // checked by the next Take

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

}  // namespace

IconImageHeader ReadIconImageHeader(const std::uint8_t* header) {
  IconImageHeader h;
  h.biWidth = std::int32_t(ReadLe32(header + 4));
  h.biHeight = std::int32_t(ReadLe32(header + 8));
  h.biBitCount = ReadLe16(header + 14);
  h.biCompression = ReadLe32(header + 16);
  h.biClrUsed = ReadLe32(header + 32);
  return h;
}

int GetColorTableSize(std::uint32_t biClrUsed, std::uint32_t biCompression, std::uint16_t biBitCount) {
  switch (biBitCount) {
    case 1:
      return 2;
    case 4:
    case 8:
      return biClrUsed ? int(biClrUsed) : 1 << biBitCount;
    case 0:
    case 24:
      return int(biClrUsed);
    case 16:
    case 32:
      if (biCompression == kBiRgb) return 0;
      if (biCompression == kBiBitfields) return 3;
      return int(biClrUsed);
    default:
      return 0;
  }
}

bool ComputeIconImageSizes(const IconImageHeader& header, IconImageSizes& sizes) {
  // The rules are 32-bit signed; done in 64 bits here so that a header out of proportion is
  // seen instead of wrapping.
  constexpr std::int64_t kLimit = 0x7FFFFFFF;
  auto inRange = [](std::int64_t value) { return value >= 0 && value <= kLimit; };
  const std::int64_t colors = GetColorTableSize(header.biClrUsed, header.biCompression, header.biBitCount);
  const std::int64_t xorStride = ((std::int64_t(header.biBitCount) * header.biWidth + 31) / 32) * 4;
  const std::int64_t andStride = ((std::int64_t(header.biWidth) + 31) / 32) * 4;
  const std::int64_t rows = header.biHeight / 2;
  if (!inRange(colors) || !inRange(xorStride) || !inRange(andStride) || !inRange(rows)) return false;
  // Each factor is below 2^31, so the products fit.
  const std::int64_t xorSize = rows * xorStride;
  const std::int64_t andSize = rows * andStride;
  if (!inRange(xorSize) || !inRange(andSize)) return false;
  if (colors > (kLimit - std::int64_t(kBitmapInfoHeaderSize)) / 4) return false;
  sizes = {int(colors), int(xorStride), int(andStride), int(xorSize), int(andSize)};
  return true;
}

void CIcoFile::Free() {
  m_entries.clear();
  m_images.clear();
}

bool CIcoFile::LoadFromBytes(const std::uint8_t* data, std::size_t size) {
  Free();
  Cursor file(data, size);
  const std::uint8_t* p = nullptr;
  if (!file.Take(kIconDirSize, p)) return false;
  const ICONDIR dir = {ReadLe16(p), ReadLe16(p + 2), ReadLe16(p + 4)};
  const std::size_t count = dir.idCount;
  if (!file.Take(count * kIconDirEntrySize, p)) return false;
  m_entries.resize(count);
  for (std::size_t i = 0; i < count; ++i, p += kIconDirEntrySize)
    m_entries[i] = {p[0], p[1], p[2], p[3], ReadLe16(p + 4), ReadLe16(p + 6), ReadLe32(p + 8), ReadLe32(p + 12)};
  m_images.resize(count);

  for (std::size_t i = 0; i < count; ++i) {
    Image& image = m_images[i];
    if (!file.Take(kBitmapInfoHeaderSize, p)) return false;
    const IconImageHeader header = ReadIconImageHeader(p);
    if (header.biWidth >= kSkipWidth || header.biHeight >= kSkipHeight) {
      if (i + 1 < count) file.Seek(m_entries[i + 1].dwImageOffset);
      continue;  // stays unusable
    }
    IconImageSizes sizes;
    if (!ComputeIconImageSizes(header, sizes)) return false;
    const std::size_t headerSize = kBitmapInfoHeaderSize + 4 * std::size_t(sizes.nColors);
    image.header.assign(p, p + kBitmapInfoHeaderSize);
    if (sizes.nColors > 0) {
      if (!file.Take(headerSize - kBitmapInfoHeaderSize, p)) return false;
      image.header.insert(image.header.end(), p, p + (headerSize - kBitmapInfoHeaderSize));
    }
    if (!file.Take(std::size_t(sizes.nXorSize), p)) return false;
    image.xorBits.assign(p, p + sizes.nXorSize);
    if (!file.Take(std::size_t(sizes.nAndSize), p)) return false;
    image.andBits.assign(p, p + sizes.nAndSize);
    image.nColors = sizes.nColors;
    image.nXorStride = sizes.nXorStride;
    image.nAndStride = sizes.nAndStride;
    image.nXorSize = sizes.nXorSize;
    image.nAndSize = sizes.nAndSize;
    image.bUsable = true;
  }
  return true;
}

int CIcoFile::FindImage(std::int32_t width, std::int32_t height, std::uint16_t bitCount) const {
  for (std::size_t i = 0; i < m_images.size(); ++i) {
    const Image& image = m_images[i];
    if (!image.bUsable) continue;
    const IconImageHeader header = ReadIconImageHeader(image.header.data());
    if (header.biWidth == width && header.biHeight == height && header.biBitCount == bitCount) return int(i);
  }
  return -1;
}

}  // namespace fw
