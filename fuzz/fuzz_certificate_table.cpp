// The certificate table reader must never read or write outside the headers it is given.
#include "pe/certificate_table.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly `size` bytes, so ASan sees any access past the end.
  std::vector<std::uint8_t> exact(data, data + size);
  // Image and file lengths around the bytes themselves, where the checks of an entry bite.
  for (std::uint64_t image : {std::uint64_t(0), std::uint64_t(size / 2), std::uint64_t(size)})
    for (std::uint64_t length : {std::uint64_t(size), std::uint64_t(size) + 0x1000, std::uint64_t(0xFFFFFFFF)})
      (void)fw::LengthWithoutCertificate(exact.data(), exact.size(), image, length);
  (void)fw::ClearSignatureFields(exact.data(), exact.size());
  return 0;
}
