// The storage descriptor reader and the version-text rules on arbitrary bytes: texts stay
// inside the returned bytes, and nothing the drive or a file sends can crash the reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "discovery/drive_identity.h"
#include "discovery/version_compare.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Exactly the returned bytes, so ASan sees any read past them.
  const std::size_t valid = size < fw::kStorageDescriptorBufferSize ? size : fw::kStorageDescriptorBufferSize;
  const std::vector<std::uint8_t> answer(data, data + valid);
  const fw::DriveIdentityText texts = fw::ReadStorageDescriptorTexts(answer.data(), valid);
  if (texts.strVendor.size() > valid || texts.strProduct.size() > valid) __builtin_trap();

  std::wstring wide;
  for (std::size_t i = 0; i + 1 < size; i += 2) wide.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
  const std::size_t half = wide.size() / 2;
  fw::IsUpdatable(std::wstring_view(wide).substr(0, half), std::wstring_view(wide).substr(half));
  fw::DriveMatchesModel(std::wstring_view(wide).substr(0, half), std::wstring_view(wide).substr(half));
  return 0;
}
