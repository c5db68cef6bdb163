#include "pe/image_size_coverage.h"

#include <algorithm>
#include <optional>

#include "pe/certificate_table.h"
#include "pe/image_size.h"
#include "base/little_endian.h"

namespace fw {
namespace {

constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::size_t kSymbolPointerOffset = 12;    // PointerToSymbolTable, from the PE signature
constexpr std::size_t kSymbolCountOffset = 16;      // NumberOfSymbols
constexpr std::size_t kFileAlignmentOffset = 36;    // in the optional header, both kinds
constexpr std::size_t kRawPointerInEntry = 20;      // PointerToRawData
constexpr std::size_t kLargestSigningPadding = 7;   // a certificate table starts 8-byte aligned

bool StartsArchive(const std::uint8_t* data, std::size_t size, std::uint64_t at) {
  std::uint32_t signature = 0;
  if (!ReadLe32(data, size, at, signature)) return false;
  return signature == 0x04034B50 || signature == 0x06054B50;  // a local header; an empty archive's end
}

bool OnlyPadding(const std::uint8_t* data, std::uint64_t from, std::uint64_t to) {
  if (to - from > kLargestSigningPadding) return false;
  return std::all_of(data + from, data + to, [](std::uint8_t b) { return b == 0; });
}

}  // namespace

ImageCoverageReport CheckImageLayout(const std::uint8_t* data, std::size_t size) {
  ImageCoverageReport report;
  std::uint32_t peOffset = 0, signature = 0, symbolPointer = 0, symbolCount = 0;
  std::uint16_t sectionCount = 0, optionalSize = 0;
  if (size < 2 || data[0] != 'M' || data[1] != 'Z') return report;
  if (!ReadLe32(data, size, kPeOffsetField, peOffset) || !ReadLe32(data, size, peOffset, signature) ||
      signature != kPeSignature || !ReadLe16(data, size, std::uint64_t(peOffset) + kSectionCountOffset, sectionCount) ||
      !ReadLe32(data, size, std::uint64_t(peOffset) + kSymbolPointerOffset, symbolPointer) ||
      !ReadLe32(data, size, std::uint64_t(peOffset) + kSymbolCountOffset, symbolCount) ||
      !ReadLe16(data, size, std::uint64_t(peOffset) + kOptionalHeaderSizeOffset, optionalSize) ||
      !ReadLe32(data, size, std::uint64_t(peOffset) + kOptionalHeaderOffset + kFileAlignmentOffset,
                report.fileAlignment))
    return report;
  const std::optional<std::uint32_t> computed = ComputeImageSize(data, size);
  if (!computed) return report;
  report.computedSize = *computed;

  // The section table where the headers really put it, whatever the rule assumes.
  const std::uint64_t table = std::uint64_t(peOffset) + kOptionalHeaderOffset + optionalSize;
  for (std::uint32_t i = 0; i < sectionCount; ++i) {
    std::uint32_t rawSize = 0, rawPointer = 0;
    if (!ReadLe32(data, size, table + kSectionEntrySize * i + kRawSizeInEntry, rawSize) ||
        !ReadLe32(data, size, table + kSectionEntrySize * i + kRawPointerInEntry, rawPointer))
      return report;
    if (rawSize != 0) report.sectionsEnd = std::max(report.sectionsEnd, std::uint64_t(rawPointer) + rawSize);
  }

  if (symbolPointer != 0 && symbolCount != 0) {
    report.coverage = ImageCoverage::kSymbolTable;
  } else if (report.sectionsEnd > report.computedSize) {
    report.coverage = ImageCoverage::kSectionsPastImage;
  } else if (report.sectionsEnd < report.computedSize && sectionCount != 0) {
    report.coverage = ImageCoverage::kImagePastSections;
  } else {
    report.coverage = ImageCoverage::kExact;
  }
  return report;
}

ImageCoverageReport CheckImageCoverage(const std::uint8_t* data, std::size_t size) {
  ImageCoverageReport report = CheckImageLayout(data, size);
  if (report.coverage != ImageCoverage::kExact) return report;
  // Behind the image: nothing, an appended package, or a certificate (after padding).
  const std::uint64_t end = report.computedSize;
  const std::optional<CertificateTable> certificate = FindTrailingCertificate(data, size, end, size);
  const std::uint64_t before = certificate ? certificate->offset : size;
  const bool clean = end >= before || StartsArchive(data, size, end) || OnlyPadding(data, end, before);
  if (!clean) report.coverage = ImageCoverage::kDataAfterImage;
  return report;
}

std::wstring DescribeImageCoverage(const ImageCoverageReport& report) {
  const std::wstring computed = std::to_wstring(report.computedSize);
  const std::wstring sections = std::to_wstring(report.sectionsEnd);
  switch (report.coverage) {
    case ImageCoverage::kExact:
      return L"";
    case ImageCoverage::kNoProgram:
      return L"it holds no program image";
    case ImageCoverage::kSymbolTable:
      return L"it carries a COFF symbol table (an unstripped build), which the image size of " + computed +
             L" bytes leaves out; strip the program";
    case ImageCoverage::kSectionsPastImage:
      return L"its sections end at byte " + sections + L", past the image size of " + computed + L" bytes" +
             (report.fileAlignment > kHeaderRounding
                  ? L" (a file alignment of " + std::to_wstring(report.fileAlignment) + L", above 512)"
                  : L" (its headers are laid out otherwise than the image-size rule reads them)");
    case ImageCoverage::kImagePastSections:
      return L"the image size of " + computed + L" bytes reaches past the end of its sections at byte " + sections;
    case ImageCoverage::kDataAfterImage:
      return L"it holds data after its sections (at byte " + computed +
             L") that is neither a package nor a certificate";
  }
  return L"";
}

}  // namespace fw
