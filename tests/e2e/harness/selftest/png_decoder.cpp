/*
 * Checks and decodes PNG files held in memory. ReadChunks splits and verifies the file,
 * ReadPngHeader interprets the first chunk, and DecodePng joins the IDAT data, inflates it and
 * undoes the row filters. Any defect gives an empty result instead of a partial picture.
 */
#include "png_decoder.h"

#include <windows.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace fw_e2e_test {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t BigEndian32(const uint8_t* p) {
  // Widened before shifting: a first byte of 0x80 or more would not fit a signed int after a shift
  // by 24.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// data points into the caller's file bytes, so a Chunk must not outlive that vector.
struct Chunk {
  std::string type;
  const uint8_t* data;
  uint32_t size;
};

// Splits the file into chunks, checking each CRC; nothing if anything is off.
std::optional<std::vector<Chunk>> ReadChunks(const std::vector<uint8_t>& png) {
  if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0) return std::nullopt;
  std::vector<Chunk> chunks;
  size_t at = 8;
  while (at < png.size()) {
    // Length, type and CRC take 4 bytes each, so 12 is the size of an empty chunk.
    if (png.size() - at < 12) return std::nullopt;
    const uint32_t size = BigEndian32(&png[at]);
    // Compares with what is left instead of adding to the position, so a huge length cannot wrap
    // round and pass.
    if (png.size() - at - 12 < size) return std::nullopt;
    const uint8_t* type = &png[at + 4];
    // The CRC covers the 4 type bytes and the data, but not the length.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, size + 4);
    if (crc != BigEndian32(type + 4 + size)) return std::nullopt;
    chunks.push_back({std::string(reinterpret_cast<const char*>(type), 4), type + 4, size});
    at += 12 + size;
  }
  if (chunks.empty() || chunks.front().type != "IHDR" || chunks.back().type != "IEND") return std::nullopt;
  return chunks;
}

// Picks whichever of left, above and upper left is nearest to a + b - c; ties go to a, then b. For
// 10, 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and the result is 20.
uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

}  // namespace

std::optional<PngHeader> ReadPngHeader(const std::vector<uint8_t>& png) {
  auto chunks = ReadChunks(png);
  if (!chunks || chunks->front().size != 13) return std::nullopt;
  const uint8_t* d = chunks->front().data;
  PngHeader header{BigEndian32(d), BigEndian32(d + 4), d[8], d[9]};
  // The last three bytes are compression, filter method and interlacing; only 0 is accepted for
  // each.
  if (header.width == 0 || header.height == 0 || d[10] != 0 || d[11] != 0 || d[12] != 0) return std::nullopt;
  return header;
}

std::optional<fw_e2e::Image> DecodePng(const std::vector<uint8_t>& png) {
  auto header = ReadPngHeader(png);
  if (!header || header->bitDepth != 8 || (header->colourType != 2 && header->colourType != 6)) return std::nullopt;
  // Safe to dereference below, as ReadPngHeader has already split the same bytes successfully.
  const auto chunks = ReadChunks(png);
  std::vector<uint8_t> packed;
  for (const Chunk& chunk : *chunks)
    if (chunk.type == "IDAT") packed.insert(packed.end(), chunk.data, chunk.data + chunk.size);

  const size_t channels = header->colourType == 6 ? 4 : 3;
  const size_t stride = header->width * channels;
  // Each row has one filter byte in front: an RGB row 2 pixels wide takes 7 bytes.
  std::vector<uint8_t> raw((stride + 1) * header->height);
  // Goes in as the room available and comes back as the bytes produced; fewer than expected means
  // missing rows.
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      rawSize != raw.size())
    return std::nullopt;

  std::vector<uint8_t> pixels(stride * header->height);
  for (size_t y = 0; y < header->height; ++y) {
    const uint8_t filter = raw[y * (stride + 1)];
    const uint8_t* in = &raw[y * (stride + 1) + 1];
    uint8_t* out = &pixels[y * stride];
    const uint8_t* up = y ? out - stride : nullptr;
    for (size_t x = 0; x < stride; ++x) {
      // The neighbours come from decoded output, one whole pixel back or one row up, and count as
      // 0 outside the picture.
      const int a = x >= channels ? out[x - channels] : 0;
      const int b = up ? up[x] : 0;
      const int c = (up && x >= channels) ? up[x - channels] : 0;
      int predicted = 0;
      switch (filter) {
        case 0:
          predicted = 0;
          break;
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          predicted = (a + b) / 2;
          break;
        case 4:
          predicted = Paeth(a, b, c);
          break;
        default:
          return std::nullopt;
      }
      // Filter arithmetic is modulo 256: 200 + 100 gives 44.
      out[x] = static_cast<uint8_t>(in[x] + predicted);
    }
  }
  fw_e2e::Image image;
  image.width = static_cast<int>(header->width);
  image.height = static_cast<int>(header->height);
  image.rgb.reserve(static_cast<size_t>(image.width) * image.height * 3);
  // Takes the first three bytes of each pixel, which drops the alpha byte when there are four
  // channels.
  for (size_t i = 0; i < pixels.size(); i += channels) image.rgb.insert(image.rgb.end(), &pixels[i], &pixels[i] + 3);
  return image;
}

}  // namespace fw_e2e_test
