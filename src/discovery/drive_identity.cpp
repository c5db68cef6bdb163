/*
 * Cuts the vendor and product texts out of a drive's raw descriptor answer and decides by text
 * whether a drive belongs to a model. Both texts go through one bounds-checked reader, so a short
 * answer yields empty texts rather than a read past its end.
 */
#include "discovery/drive_identity.h"

#include <cstring>

#include "text/wide_text.h"

namespace fw {

namespace {
std::uint32_t ReadDword(const std::uint8_t* bytes) {
  std::uint32_t value;
  std::memcpy(&value, bytes, sizeof(value));
  return value;  // little-endian on every platform the tool runs on
}

std::string TextAt(const std::uint8_t* descriptor, std::size_t valid, std::size_t offsetField) {
  // All four offset bytes must have been returned: 16 valid bytes reach the vendor offset at 12,
  // while the product offset at 16 needs 20.
  if (valid < offsetField + 4) return {};
  const std::uint32_t offset = ReadDword(descriptor + offsetField);
  if (offset == 0 || offset >= valid) return {};
  const char* text = reinterpret_cast<const char*>(descriptor + offset);
  const std::size_t room = valid - offset;
  const void* nul = std::memchr(text, 0, room);
  return std::string(text, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : room);
}
}  // namespace

DriveIdentityText ReadStorageDescriptorTexts(const std::uint8_t* descriptor, std::size_t valid) {
  if (valid > kStorageDescriptorBufferSize) valid = kStorageDescriptorBufferSize;
  return {TextAt(descriptor, valid, 12), TextAt(descriptor, valid, 16)};
}

bool DriveMatchesModel(std::wstring_view productId, std::wstring_view model) {
  const std::wstring product = LowerText(TrimWide(productId));
  if (product.empty()) return false;
  return LowerText(TrimWide(model)).find(product) != std::wstring::npos;
}

}  // namespace fw
