// The resource walk and patch must never touch bytes outside the executable it is given, and
// must leave it unchanged unless the walk completed.
#include "pe/resource_icons.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// An .ico with one image of each size and depth that icons commonly carry, so that patches
// happen on real trees.
const fw::CIcoFile& CommonIcons() {
  static const fw::CIcoFile icons = [] {
    struct Shape {
      int width;
      int bits;
    };
    const Shape shapes[] = {{16, 4},  {16, 8}, {16, 32}, {32, 4},  {32, 8},
                            {32, 32}, {48, 4}, {48, 8},  {48, 32}, {64, 32}};
    const std::size_t count = sizeof(shapes) / sizeof(shapes[0]);
    std::vector<std::uint8_t> file(6 + 16 * count, 0);
    file[2] = 1;
    file[4] = std::uint8_t(count);
    for (std::size_t i = 0; i < count; ++i) {
      const int colors = shapes[i].bits <= 8 ? 1 << shapes[i].bits : 0;
      const int xorStride = ((shapes[i].bits * shapes[i].width + 31) / 32) * 4;
      const int andStride = ((shapes[i].width + 31) / 32) * 4;
      std::vector<std::uint8_t> image(40 + 4 * colors + shapes[i].width * (xorStride + andStride), std::uint8_t(i + 1));
      std::fill(image.begin(), image.begin() + 40, 0);
      Put32(image, 0, 40);
      Put32(image, 4, std::uint32_t(shapes[i].width));
      Put32(image, 8, std::uint32_t(shapes[i].width * 2));
      image[12] = 1;
      image[14] = std::uint8_t(shapes[i].bits);
      Put32(file, 6 + 16 * i + 8, std::uint32_t(image.size()));
      Put32(file, 6 + 16 * i + 12, std::uint32_t(file.size()));
      file.insert(file.end(), image.begin(), image.end());
    }
    fw::CIcoFile loaded;
    if (!loaded.LoadFromBytes(file.data(), file.size())) std::abort();
    return loaded;
  }();
  return icons;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> exact(data, data + size);
  const fw::IconPatchResult result = fw::ReplaceIconImages(exact.data(), exact.size(), CommonIcons());
  const bool unchanged = std::equal(exact.begin(), exact.end(), data);
  if (result.status != fw::IconPatchStatus::kPatched && !unchanged) std::abort();
  if (result.status == fw::IconPatchStatus::kPatched && result.nReplaced == 0 && !unchanged) std::abort();
  return 0;
}
