// Reading the storage device descriptor that a drive answers to the identity query, and the
// rule that gives a drive to inventory entries. Pure code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

// The answer buffer of the identity query.
inline constexpr std::size_t kStorageDescriptorBufferSize = 548;

struct DriveIdentityText {
  std::string strVendor;  // 8-bit texts as the drive reports them
  std::string strProduct;
};

// The vendor and product texts of a storage device descriptor (VendorIdOffset at byte 12,
// ProductIdOffset at byte 16). Only the `valid` bytes the drive returned are read: an offset
// of zero means the drive has no such text (it would point at the descriptor's own Version
// field), as does an offset at or beyond the returned bytes; a text ends at its NUL or at the
// end of the returned bytes.
DriveIdentityText ReadStorageDescriptorTexts(const std::uint8_t* descriptor, std::size_t valid);

// The drive matching rule: the product text, trimmed and lower-cased, occurs in the model,
// trimmed and lower-cased. A product text that is blank after trimming matches no model: it
// carries no identification, and giving it to every entry would make an unrelated disk the
// scanner's storage.
bool DriveMatchesModel(std::wstring_view productId, std::wstring_view model);

}  // namespace fw
