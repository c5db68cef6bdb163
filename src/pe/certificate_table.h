// The certificate table of a signed program (Authenticode): the security directory of the
// optional header, whose "address" is a file offset, not an RVA. A certificate that ends the file
// is no part of an appended package, and what the builder writes must sign cleanly. Pure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

namespace fw {

// Where the header fields that a signature touches lie in a file: the optional header's CheckSum
// and the security directory entry (offset, then size). Nothing when the headers do not hold
// them (not a PE image, too few data directories, or fields beyond the bytes).
struct SignatureFieldOffsets {
  std::uint64_t checksum = 0;
  std::uint64_t securityEntry = 0;
};
std::optional<SignatureFieldOffsets> FindSignatureFields(const std::uint8_t* data, std::size_t size);

struct CertificateTable {
  std::uint32_t offset = 0;  // a file offset
  std::uint32_t size = 0;
};

// The certificate table named by the security directory, when it is one that can be trusted to
// end the file: not empty, starting at or after `imageSize` (it never overlaps the image), and
// ending exactly at `fileLength`. Nothing otherwise: an unsigned file, or a damaged entry, is then
// read as if it had no certificate.
std::optional<CertificateTable> FindTrailingCertificate(const std::uint8_t* data, std::size_t size,
                                                        std::uint64_t imageSize, std::uint64_t fileLength);

// The security directory entry as the headers state it, judged in no way; nothing when the headers
// hold no such entry, an empty table when it is zero.
std::optional<CertificateTable> ReadSecurityEntry(const std::uint8_t* data, std::size_t size);

// The file's content without a trailing certificate: the table's offset, else `fileLength`.
std::uint64_t LengthWithoutCertificate(const std::uint8_t* data, std::size_t size, std::uint64_t imageSize,
                                       std::uint64_t fileLength);

// Clears the CheckSum and the security directory entry in `headers` (the first bytes of a
// program), so that a file made of them no longer claims a certificate. False when the headers
// do not hold the fields.
bool ClearSignatureFields(std::uint8_t* headers, std::size_t size);

}  // namespace fw
