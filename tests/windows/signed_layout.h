// Files laid out as a signed program is: a program image, what follows it, and a certificate
// table that the security directory names. The table's content is never read by the package
// test, so a WIN_CERTIFICATE header and filler stand for a real signature (the end-to-end tests
// sign with osslsigncode).
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "pe/certificate_table.h"

namespace fw::test {

// A certificate table of `size` bytes (a multiple of 8, as signing tools align it).
inline std::vector<char> CertificateTable(std::uint32_t size) {
  std::vector<char> table(size, '\x5A');
  const std::uint32_t length = size;
  const std::uint16_t revision = 0x0200, type = 0x0002;  // WIN_CERT_REVISION_2_0, PKCS_SIGNED_DATA
  std::memcpy(table.data(), &length, 4);
  std::memcpy(table.data() + 4, &revision, 2);
  std::memcpy(table.data() + 6, &type, 2);
  return table;
}

// `image` with its security directory set to (offset, size) and its checksum to a signer's
// value; unchanged when it has no such fields.
inline std::vector<char> WithSecurityEntry(std::vector<char> image, std::uint32_t offset, std::uint32_t size) {
  const auto fields = FindSignatureFields(reinterpret_cast<const std::uint8_t*>(image.data()), image.size());
  if (!fields) return image;
  const std::uint32_t checksum = 0x0012F3A1;
  std::memcpy(image.data() + fields->checksum, &checksum, 4);
  std::memcpy(image.data() + fields->securityEntry, &offset, 4);
  std::memcpy(image.data() + fields->securityEntry + 4, &size, 4);
  return image;
}

// The image as the split writes its copy: checksum and security directory cleared.
inline std::vector<char> WithoutSignatureFields(std::vector<char> image) {
  ClearSignatureFields(reinterpret_cast<std::uint8_t*>(image.data()), image.size());
  return image;
}

}  // namespace fw::test
