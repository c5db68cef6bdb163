// The image-size rule, and the check of whether it covers a program exactly, must never read
// outside the bytes they are given, whatever they hold.
#include "pe/image_size.h"
#include "pe/image_size_coverage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly `size` bytes, so ASan sees any read past the end.
  std::vector<std::uint8_t> exact(data, data + size);
  (void)fw::ComputeImageSize(exact.data(), exact.size());
  const fw::ImageCoverageReport report = fw::CheckImageCoverage(exact.data(), exact.size());
  (void)fw::DescribeImageCoverage(report);
  return 0;
}
