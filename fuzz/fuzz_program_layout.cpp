// The layout read of an updater as a whole, over one file's bytes: the image-size rule, the
// certificate table behind the image and the package between, the program image the builders
// cut from it with its signature fields cleared, and the model's icon given to that image. No
// read or write may leave the bytes, and the lengths must fit together as the package test and
// the program copy take them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "pe/certificate_table.h"
#include "pe/image_size.h"
#include "builder/updater_image.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// An .ico with a 64x64 and a 48x48 32-bit image: the sizes of the tool's own icons.
const std::vector<std::uint8_t>& ModelIcon() {
  static const std::vector<std::uint8_t> icon = [] {
    std::vector<std::uint8_t> file(6 + 2 * 16, 0);
    file[2] = 1;
    file[4] = 2;
    for (std::uint32_t width : {64u, 48u}) {
      const std::size_t entry = 6 + 16 * (width == 64 ? 0 : 1);
      std::vector<std::uint8_t> image(40 + width * width * 4 + width * ((width + 31) / 32) * 4, 0x5C);
      std::fill(image.begin(), image.begin() + 40, 0);
      image[0] = 40;
      image[4] = std::uint8_t(width);
      image[8] = std::uint8_t(width * 2);
      image[12] = 1;
      image[14] = 32;
      const std::uint32_t size = std::uint32_t(image.size()), offset = std::uint32_t(file.size());
      for (int i = 0; i < 4; ++i) file[entry + 8 + i] = std::uint8_t(size >> (8 * i));
      for (int i = 0; i < 4; ++i) file[entry + 12 + i] = std::uint8_t(offset >> (8 * i));
      file.insert(file.end(), image.begin(), image.end());
    }
    return file;
  }();
  return icon;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly `size` bytes, so ASan sees any access past the end.
  const std::vector<std::uint8_t> file(data, data + size);
  const std::optional<std::uint32_t> image = fw::ComputeImageSize(file.data(), file.size());
  // A file whose headers the rule cannot read is all image: no package is seen in it.
  const std::uint64_t imageSize = image ? *image : size;

  // The bytes are the headers as mapped; the file may go on behind them (a large package).
  for (const std::uint64_t fileLength :
       {std::uint64_t(size), std::uint64_t(size) + 0x10000, std::uint64_t(0xFFFFFFFF)}) {
    const std::uint64_t end = fw::LengthWithoutCertificate(file.data(), file.size(), imageSize, fileLength);
    Require(end <= fileLength);
    const auto certificate = fw::FindTrailingCertificate(file.data(), file.size(), imageSize, fileLength);
    if (certificate) {
      Require(certificate->size > 0 && certificate->offset >= imageSize);
      Require(std::uint64_t(certificate->offset) + certificate->size == fileLength);
      Require(end == certificate->offset);
    } else {
      Require(end == fileLength);
    }
  }
  // The security entry as the headers state it: read within the bytes, whatever it says.
  (void)fw::ReadSecurityEntry(file.data(), file.size());

  // What the builders write in front of the archive.
  std::vector<std::uint8_t> program = file;
  if (fw::CutToProgramImage(program).empty()) {  // empty: no refusal
    Require(image && program.size() == *image && *image <= size);
    const auto cleared = fw::ReadSecurityEntry(program.data(), program.size());
    Require(!cleared || (cleared->offset == 0 && cleared->size == 0));
    (void)fw::GiveModelIcon(program, ModelIcon().data(), ModelIcon().size());
    Require(program.size() == *image);  // the icon is written in place: nothing moves
  } else {
    Require(program == file);
  }
  return 0;
}
