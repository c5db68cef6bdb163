/*
 * Builds a PNG in memory, then writes it to disk in one call. EncodePng puts a filter byte before
 * each row, compresses all rows together with zlib and places the result between the header and
 * end chunks. An empty vector marks failure, which WritePngFile turns into false.
 */
#include "png_writer.h"

#include "win/handles.h"

#include <windows.h>
#include <zlib.h>

namespace fw_e2e {

namespace {

// PNG stores integers with the most significant byte first: 640 (0x280) becomes 0, 0, 2, 128.
void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// Length, type, data, then the CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
  // The length field counts the data alone, without the type or the CRC.
  PutBigEndian32(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  // The array's fifth element is the literal's terminating null, which must not reach the file.
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
  PutBigEndian32(out, static_cast<uint32_t>(crc));
}

}  // namespace

std::vector<uint8_t> EncodePng(const Image& image) {
  if (image.width <= 0 || image.height <= 0 || image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3)
    return {};
  // Each row: filter type 0 (none), then the row's RGB bytes.
  const size_t rowBytes = static_cast<size_t>(image.width) * 3;
  std::vector<uint8_t> raw;
  // A 2 by 2 image has 6 bytes a row, so raw ends up with (6 + 1) * 2 = 14 bytes.
  raw.reserve((rowBytes + 1) * image.height);
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);
    const uint8_t* row = image.rgb.data() + rowBytes * y;
    raw.insert(raw.end(), row, row + rowBytes);
  }
  // compressBound gives the worst-case size; compress2 overwrites it with the real one, to which
  // the buffer is then cut.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    return {};
  packed.resize(packedSize);

  std::vector<uint8_t> header;
  PutBigEndian32(header, static_cast<uint32_t>(image.width));
  PutBigEndian32(header, static_cast<uint32_t>(image.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // depth 8, truecolour, deflate, no filter, no interlace

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return png;
}

bool WritePngFile(const Image& image, const std::wstring& path) {
  const std::vector<uint8_t> png = EncodePng(image);
  if (png.empty()) return false;
  // CREATE_ALWAYS empties an existing file, so this comes after encoding has succeeded.
  fw::FileHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  DWORD written = 0;
  return WriteFile(file.Get(), png.data(), static_cast<DWORD>(png.size()), &written, nullptr) && written == png.size();
}

}  // namespace fw_e2e
