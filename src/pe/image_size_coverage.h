// Whether the image-size rule (pe/image_size.h) covers a program file exactly. The rule
// counts the headers rounded up to 512 bytes and the sections' raw sizes; it is right for the
// tool's own stripped build, but misreads many other layouts and then cuts a program short (a
// builder) or takes the program's own tail for an appended package (a self-extraction). Pure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace fw {

enum class ImageCoverage {
  kExact,              // the computed size is where the program's own bytes end
  kNoProgram,          // no PE headers, or the rule's fields lie outside the bytes
  kSymbolTable,        // a COFF symbol table (an unstripped build) follows the sections
  kSectionsPastImage,  // the sections' raw data ends past the computed size
  kImagePastSections,  // the computed size reaches past the end of the sections' raw data
  kDataAfterImage,     // bytes behind the image that are neither an archive nor a certificate
};

struct ImageCoverageReport {
  ImageCoverage coverage = ImageCoverage::kNoProgram;
  std::uint32_t computedSize = 0;  // what the rule computes
  std::uint64_t sectionsEnd = 0;   // the end of the last section's raw data in the file
  std::uint32_t fileAlignment = 0;
};

// From the headers alone (`data`: the file's first `size` bytes, as far as its section table
// reaches): kExact when the file has PE headers ("MZ", "PE\0\0"), no COFF symbol table, and the
// computed size equals the end of the last section's raw data (read from the section table where
// the headers put it). Never kDataAfterImage: what follows the image is not read. A program that
// starts from its own file can tell by this whether the rule finds its image's end, before it
// takes what follows for a package.
ImageCoverageReport CheckImageLayout(const std::uint8_t* data, std::size_t size);

// Reads the whole file `data` (`size` bytes). The image is covered exactly when the file has PE
// headers ("MZ", "PE\0\0"), no COFF symbol table, the computed size equals the end of the last
// section's raw data (read from the section table where the headers put it), and whatever
// follows that end is empty, a ZIP archive ("PK\3\4" or "PK\5\6" there: an appended package), a
// certificate table that ends the file, or the up to 7 zero bytes of padding a signing tool puts
// before its certificate.
ImageCoverageReport CheckImageCoverage(const std::uint8_t* data, std::size_t size);

// The cause in words, for a refusal's line ("it carries a COFF symbol table ..."); empty for
// kExact.
std::wstring DescribeImageCoverage(const ImageCoverageReport& report);

}  // namespace fw
