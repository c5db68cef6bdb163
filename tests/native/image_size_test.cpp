#include "pe/image_size.h"
#include "pe/image_size_coverage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "icon_bytes.h"

namespace {

void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// A header block as a linker lays it out: e_lfanew, section count, the section table.
std::vector<std::uint8_t> MakeHeaders(std::uint32_t peOffset, const std::vector<std::uint32_t>& rawSizes) {
  std::vector<std::uint8_t> b(peOffset + 248 + 40 * rawSizes.size(), 0);
  b[0] = 'M';
  b[1] = 'Z';
  PutU32(b, 0x3C, peOffset);
  b[peOffset + 6] = std::uint8_t(rawSizes.size());
  b[peOffset + 7] = std::uint8_t(rawSizes.size() >> 8);
  for (std::size_t i = 0; i < rawSizes.size(); ++i) PutU32(b, peOffset + 248 + 40 * i + 16, rawSizes[i]);
  return b;
}

TEST(ImageSize, HeadersRoundUpTo512ThenAddRawSizes) {
  struct Case {
    std::uint32_t peOffset;
    std::vector<std::uint32_t> raw;
    std::uint32_t expected;
  };
  const Case cases[] = {
      // 240 + 248 + 5*40 = 688 -> 1024; with the shipped updater's sections the image ends at 1,817,600.
      {240, {1'500'672, 4'608, 307'200, 3'584, 512}, 1024 + 1'816'576},
      // 240 + 248 + 40*... exactly 1024 stays 1024 (e_lfanew 456, 8 sections: 456+248+320 = 1024).
      {456, {0, 0, 0, 0, 0, 0, 0, 0}, 1024},
      {128, {}, 512},  // no section: headers alone
      {128, {0x200, 0x400}, 512 + 0x600},
  };
  for (const Case& c : cases) {
    const auto bytes = MakeHeaders(c.peOffset, c.raw);
    EXPECT_EQ(fw::ComputeImageSize(bytes.data(), bytes.size()), c.expected) << "e_lfanew " << c.peOffset;
  }
}

TEST(ImageSize, SumWrapsIn32Bits) {
  const auto bytes = MakeHeaders(128, {0xFFFFFF00u, 0x300});
  EXPECT_EQ(fw::ComputeImageSize(bytes.data(), bytes.size()), std::uint32_t(512 + 0x200));
}

TEST(ImageSize, FieldsOutsideTheBytesGiveNoSize) {
  const auto good = MakeHeaders(128, {0x200, 0x200, 0x200});
  // Every cut that loses a field the rule reads.
  const std::size_t cuts[] = {0, 2, 0x3C, 0x3F, 128 + 6, 128 + 7, 128 + 248 + 16, 128 + 248 + 80 + 19};
  for (std::size_t cut : cuts) EXPECT_FALSE(fw::ComputeImageSize(good.data(), cut).has_value()) << "cut at " << cut;
  EXPECT_TRUE(fw::ComputeImageSize(good.data(), 128 + 248 + 80 + 20).has_value());

  auto farOffset = good;
  PutU32(farOffset, 0x3C, 0xFFFFFFF0u);  // e_lfanew pointing far past the end must not wrap
  EXPECT_FALSE(fw::ComputeImageSize(farOffset.data(), farOffset.size()).has_value());

  auto manySections = good;
  manySections[128 + 6] = 0xFF;
  manySections[128 + 7] = 0xFF;
  EXPECT_FALSE(fw::ComputeImageSize(manySections.data(), manySections.size()).has_value());
}

// The optional header's kind decides where the section table lies: PE32 (and anything that is
// not PE32+) keeps the fixed e_lfanew + 248 whatever its size field says; PE32+ (0x20B) follows
// its own SizeOfOptionalHeader.
TEST(ImageSize, SectionTableByOptionalHeaderKind) {
  struct Case {
    const char* what;
    std::uint16_t magic;
    std::uint16_t optionalSize;
    std::uint32_t tableAt;
  };
  const Case cases[] = {
      {"PE32, size 224", 0x10B, 224, 248},
      {"PE32 with a larger size field: the fixed table place", 0x10B, 240, 248},
      {"no magic", 0, 0, 248},
      {"PE32+, size 240", 0x20B, 240, 24 + 240},
      {"PE32+ with an odd size", 0x20B, 256, 24 + 256},
  };
  const std::uint32_t peOffset = 128;
  for (const Case& c : cases) {
    std::vector<std::uint8_t> b(peOffset + c.tableAt + 2 * 40, 0);
    PutU32(b, 0x3C, peOffset);
    b[peOffset + 6] = 2;
    b[peOffset + 20] = std::uint8_t(c.optionalSize);
    b[peOffset + 21] = std::uint8_t(c.optionalSize >> 8);
    b[peOffset + 24] = std::uint8_t(c.magic);
    b[peOffset + 25] = std::uint8_t(c.magic >> 8);
    PutU32(b, peOffset + c.tableAt + 16, 0x1000);
    PutU32(b, peOffset + c.tableAt + 40 + 16, 0x200);
    std::uint32_t headers = peOffset + c.tableAt + 80;
    headers = (headers + 511) / 512 * 512;
    EXPECT_EQ(fw::ComputeImageSize(b.data(), b.size()), headers + 0x1200) << c.what;
  }
}

TEST(ImageSize, Pe32PlusTableOutsideTheBytesGivesNoSize) {
  std::vector<std::uint8_t> b(128 + 26, 0);
  PutU32(b, 0x3C, 128);
  b[128 + 6] = 1;
  b[128 + 20] = 0xF0;  // SizeOfOptionalHeader 240: the table would lie past the end
  b[128 + 24] = 0x0B;
  b[128 + 25] = 0x02;
  EXPECT_FALSE(fw::ComputeImageSize(b.data(), b.size()).has_value());
}

// Whether the rule covers a program exactly, on layouts made byte by byte: each way the
// computed size can miss the program's own end, and what may follow a covered image.
TEST(ImageCoverage, TheComputedSizeMustEndTheProgramsOwnBytes) {
  using fw::ImageCoverage;
  const std::vector<std::uint8_t> program = fw::test::MakePe(0x10B, std::vector<std::uint8_t>(0x400, 0x90), false);
  const std::size_t pe = fw::test::kPeOffset;
  const std::size_t table = pe + 24 + 224;
  auto with = [&](auto change) {
    std::vector<std::uint8_t> b = program;
    change(b);
    return b;
  };
  auto appended = [&](std::vector<std::uint8_t> tail) {
    std::vector<std::uint8_t> b = program;
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  // A certificate table after `padding` zero bytes, named by the security directory.
  auto signedWith = [&](std::size_t padding) {
    std::vector<std::uint8_t> b = program;
    b.resize(b.size() + padding, 0);
    const std::uint32_t at = std::uint32_t(b.size());
    b.resize(b.size() + 16, 0x5A);
    PutU32(b, pe + 24 + 128, at);  // data directory 4 of a PE32 optional header
    PutU32(b, pe + 24 + 132, 16);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    ImageCoverage expected;
  };
  const Case cases[] = {
      {"a stripped program", program, ImageCoverage::kExact},
      {"an appended package", appended({'P', 'K', 3, 4, 20, 0}), ImageCoverage::kExact},
      {"an appended empty archive", appended({'P', 'K', 5, 6, 0, 0}), ImageCoverage::kExact},
      {"a certificate", signedWith(0), ImageCoverage::kExact},
      {"a certificate after signing padding", signedWith(7), ImageCoverage::kExact},
      {"a symbol table", with([&](auto& b) {
         PutU32(b, pe + 12, std::uint32_t(b.size()));
         PutU32(b, pe + 16, 3);
         b.resize(b.size() + 3 * 18 + 4, 0);
       }),
       ImageCoverage::kSymbolTable},
      {"a section placed past the rounded headers (file alignment 4096)", with([&](auto& b) {
         PutU32(b, pe + 24 + 36, 4096);
         PutU32(b, table + 20, 4096);
         b.resize(4096 + 0x400, 0);
       }),
       ImageCoverage::kSectionsPastImage},
      {"a gap between two sections", with([&](auto& b) {
         b[pe + 6] = 2;
         PutU32(b, table + 40 + 16, 0x200);  // the second section's raw data, 0x200 past the first
         PutU32(b, table + 40 + 20, 0x200 + 0x400 + 0x200);
         b.resize(0x200 + 0x400 + 0x400, 0);
       }),
       ImageCoverage::kSectionsPastImage},
      {"sections ending before the computed size", with([&](auto& b) { PutU32(b, table + 20, 0x100); }),
       ImageCoverage::kImagePastSections},
      {"data after the sections", appended({'d', 'a', 't', 'a'}), ImageCoverage::kDataAfterImage},
      {"more than padding before a certificate", signedWith(8), ImageCoverage::kDataAfterImage},
      {"no MZ", with([](auto& b) { b[0] = 'X'; }), ImageCoverage::kNoProgram},
      {"no PE signature", with([&](auto& b) { b[pe] = 'X'; }), ImageCoverage::kNoProgram},
      {"cut in its headers", std::vector<std::uint8_t>(program.begin(), program.begin() + std::ptrdiff_t(table + 10)),
       ImageCoverage::kNoProgram},
  };
  for (const Case& c : cases) {
    const fw::ImageCoverageReport report = fw::CheckImageCoverage(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(report.coverage, c.expected) << c.what;
    EXPECT_EQ(fw::DescribeImageCoverage(report).empty(), c.expected == ImageCoverage::kExact) << c.what;
    // The headers alone tell every cause but what follows the image.
    const ImageCoverage fromHeaders = fw::CheckImageLayout(c.bytes.data(), c.bytes.size()).coverage;
    EXPECT_EQ(fromHeaders, c.expected == ImageCoverage::kDataAfterImage ? ImageCoverage::kExact : c.expected) << c.what;
  }
  const std::vector<std::uint8_t> aligned = cases[6].bytes;
  EXPECT_NE(fw::DescribeImageCoverage(fw::CheckImageCoverage(aligned.data(), aligned.size())).find(L"4096"),
            std::wstring::npos);
}

#ifdef FW_PROGRAM_LAYOUTS_DIR
// The same on program files the MinGW linker made (tests/programs): stripped as the tool is,
// unstripped, and with a file alignment of 4096; the rule itself still reads all three.
TEST(ImageCoverage, LinkedProgramsInEachLayout) {
  struct Case {
    const char* file;
    fw::ImageCoverage expected;
  };
  const Case cases[] = {{"stripped.exe", fw::ImageCoverage::kExact},
                        {"unstripped.exe", fw::ImageCoverage::kSymbolTable},
                        {"aligned4096.exe", fw::ImageCoverage::kSectionsPastImage}};
  for (const Case& c : cases) {
    std::ifstream in(std::string(FW_PROGRAM_LAYOUTS_DIR) + "/" + c.file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << c.file;
    const fw::ImageCoverageReport report = fw::CheckImageCoverage(bytes.data(), bytes.size());
    EXPECT_EQ(report.coverage, c.expected) << c.file;
    EXPECT_EQ(fw::CheckImageLayout(bytes.data(), 4096).coverage, c.expected) << c.file << ", its first 4096 bytes";
    EXPECT_TRUE(fw::ComputeImageSize(bytes.data(), bytes.size()).has_value()) << c.file;
    if (c.expected != fw::ImageCoverage::kExact) {
      EXPECT_LT(report.computedSize, bytes.size()) << c.file;
    }
  }
}
#endif

}  // namespace
