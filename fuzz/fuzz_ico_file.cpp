// The .ico reader must never read outside the bytes it is given, and whatever it accepts must
// hold images whose parts have exactly the sizes their headers call for.
#include "pe/ico_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly `size` bytes, so ASan sees any read past the end.
  std::vector<std::uint8_t> exact(data, data + size);
  fw::CIcoFile ico;
  if (!ico.LoadFromBytes(exact.data(), exact.size())) return 0;
  for (int i = 0; i < ico.GetImageCount(); ++i) {
    const fw::CIcoFile::Image& image = ico.GetImage(i);
    if (!image.bUsable) continue;
    const fw::IconImageHeader header = fw::ReadIconImageHeader(image.header.data());
    if (image.header.size() != fw::kBitmapInfoHeaderSize + 4 * std::size_t(image.nColors) ||
        image.xorBits.size() != std::size_t(image.nXorSize) || image.andBits.size() != std::size_t(image.nAndSize) ||
        image.ResourceSize() > size || ico.FindImage(header.biWidth, header.biHeight, header.biBitCount) > i)
      std::abort();
  }
  return 0;
}
