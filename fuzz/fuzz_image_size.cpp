// The image-size rule must never read outside the bytes it is given, whatever they hold.
#include "package/image_size.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly `size` bytes, so ASan sees any read past the end.
  std::vector<std::uint8_t> exact(data, data + size);
  (void)fw::ComputeImageSize(exact.data(), exact.size());
  return 0;
}
