// An .ico file held in memory: its directory and, for each image, the header with its colour
// table and the two bitmaps, ready to be written over a matching icon image of an executable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fw {

constexpr std::size_t kBitmapInfoHeaderSize = 40;
constexpr std::size_t kIconDirSize = 6;
constexpr std::size_t kIconDirEntrySize = 16;
// Images this wide or tall are not uncompressed bitmaps (a PNG's signature read as a header).
constexpr std::int32_t kSkipWidth = 2048;
constexpr std::int32_t kSkipHeight = 4096;

struct ICONDIR {
  std::uint16_t idReserved = 0;
  std::uint16_t idType = 0;
  std::uint16_t idCount = 0;
};

struct ICONDIRENTRY {
  std::uint8_t bWidth = 0;
  std::uint8_t bHeight = 0;
  std::uint8_t bColorCount = 0;
  std::uint8_t bReserved = 0;
  std::uint16_t wPlanes = 0;
  std::uint16_t wBitCount = 0;
  std::uint32_t dwBytesInRes = 0;
  std::uint32_t dwImageOffset = 0;
};

// The fields of a BITMAPINFOHEADER the icon rules read.
struct IconImageHeader {
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;  // XOR and AND bitmap together: twice the icon's height
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = 0;
  std::uint32_t biClrUsed = 0;
};
// Reads the fields from 40 header bytes.
IconImageHeader ReadIconImageHeader(const std::uint8_t* header);

// Entries of the colour table for a header's values (BI_RGB 0, BI_BITFIELDS 3).
int GetColorTableSize(std::uint32_t biClrUsed, std::uint32_t biCompression, std::uint16_t biBitCount);

// Row lengths and bitmap sizes of one image; false when they are negative or beyond 32 bits
// (a header out of proportion to any file).
struct IconImageSizes {
  int nColors = 0;
  int nXorStride = 0;
  int nAndStride = 0;
  int nXorSize = 0;
  int nAndSize = 0;
};
bool ComputeIconImageSizes(const IconImageHeader& header, IconImageSizes& sizes);

class CIcoFile {
 public:
  struct Image {
    int nColors = 0;
    int nXorStride = 0;
    int nAndStride = 0;
    int nXorSize = 0;
    int nAndSize = 0;
    bool bUsable = false;              // false for an image skipped while loading
    std::vector<std::uint8_t> header;  // BITMAPINFOHEADER and colour table
    std::vector<std::uint8_t> xorBits;
    std::vector<std::uint8_t> andBits;
    // Header, colour table and both bitmaps, as they lie in an icon resource.
    std::size_t ResourceSize() const { return header.size() + xorBits.size() + andBits.size(); }
  };

  // Reads an .ico file's bytes, releasing any earlier data first. The images are read one
  // behind the other from the end of the directory; after a skipped image reading resumes at the
  // next entry's offset. False when the directory or an image runs past the end, or an image's
  // sizes are out of proportion; what was read so far stays until the next LoadFromBytes or Free.
  bool LoadFromBytes(const std::uint8_t* data, std::size_t size);
  void Free();

  // The first usable image with exactly this width, doubled height and bit count, or -1.
  int FindImage(std::int32_t width, std::int32_t height, std::uint16_t bitCount) const;

  int GetImageCount() const { return int(m_images.size()); }
  const Image& GetImage(int index) const { return m_images[std::size_t(index)]; }

 private:
  std::vector<ICONDIRENTRY> m_entries;
  std::vector<Image> m_images;
};

}  // namespace fw
