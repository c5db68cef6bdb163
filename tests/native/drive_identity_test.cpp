#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "discovery/drive_identity.h"
#include "text/wide_text.h"

namespace fw {
namespace {

// A descriptor as a drive answers it: Version/Size, the two offsets, the texts after the
// 40-byte fixed part, the rest of the 548-byte buffer cleared.
struct Descriptor {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kStorageDescriptorBufferSize, 0);
  Descriptor() {
    const std::uint32_t version = 40;
    std::memcpy(bytes.data(), &version, 4);
  }
  void Offset(std::size_t field, std::uint32_t value) { std::memcpy(bytes.data() + field, &value, 4); }
  void Text(std::size_t at, const char* text) { std::memcpy(bytes.data() + at, text, std::strlen(text) + 1); }
};

TEST(StorageDescriptor, TextsAtTheirOffsets) {
  Descriptor d;
  d.Offset(12, 40);
  d.Text(40, "QUORVEL ");
  d.Offset(16, 49);
  d.Text(49, "KX-310          ");
  const DriveIdentityText texts = ReadStorageDescriptorTexts(d.bytes.data(), 80);
  EXPECT_EQ(texts.strVendor, "QUORVEL ");  // kept exactly, blanks and case
  EXPECT_EQ(texts.strProduct, "KX-310          ");
}

TEST(StorageDescriptor, ZeroOffsetMeansNoText) {
  Descriptor d;  // both offsets 0: the Version field (40, '(') would otherwise read as text
  d.Offset(16, 40);
  d.Text(40, "KX-310");
  const DriveIdentityText texts = ReadStorageDescriptorTexts(d.bytes.data(), 60);
  EXPECT_EQ(texts.strVendor, "");
  EXPECT_EQ(texts.strProduct, "KX-310");
}

TEST(StorageDescriptor, OnlyReturnedBytesAreRead) {
  struct Case {
    const char* name;
    std::uint32_t productOffset;
    std::size_t returned;
    const char* expected;
  };
  const Case cases[] = {
      {"offset beyond the returned bytes", 60, 50, ""},
      {"offset beyond the buffer", 100000, kStorageDescriptorBufferSize, ""},
      {"offset at the last returned byte", 49, 50, "K"},
      {"text cut at the returned size, no NUL inside", 40, 44, "KX-3"},
      {"nothing returned (failed query)", 40, 0, ""},
      {"returned count larger than the buffer", 40, 100000, "KX-310"},
      {"descriptor shorter than the offset fields", 40, 14, ""},
  };
  for (const Case& c : cases) {
    Descriptor d;
    d.Text(40, "KX-310");
    d.Text(49, "K");
    d.Offset(16, c.productOffset);
    EXPECT_EQ(ReadStorageDescriptorTexts(d.bytes.data(), c.returned).strProduct, c.expected) << c.name;
  }
}

TEST(StorageDescriptor, TextRunningToTheBufferEndStaysInside) {
  Descriptor d;
  std::memset(d.bytes.data() + 500, 'A', kStorageDescriptorBufferSize - 500);  // no NUL up to the end
  d.Offset(16, 500);
  EXPECT_EQ(ReadStorageDescriptorTexts(d.bytes.data(), kStorageDescriptorBufferSize).strProduct,
            std::string(kStorageDescriptorBufferSize - 500, 'A'));
}

TEST(DriveMatching, ProductTextInsideTheModelAnyCase) {
  struct Case {
    const wchar_t* product;
    const wchar_t* model;
    bool matches;
  };
  const Case cases[] = {
      {L"KX-310          ", L"Quorvel KX-310", true},
      {L"KX-310", L"  quorvel kx-310 ", true},
      {L"kx-310", L"Quorvel KX-310D", true},  // a substring, not a word
      {L"KX-310", L"Quorvel KX-410D", false},
      {L"  LX-410D\t", L"Quorvel LX-410D", true},
      {L"KX-310 PRO", L"Quorvel KX-310", false},  // longer than the model's text
      {L"KX-310", L"", false},
      // A blank identification names nothing: it matches no model.
      {L"", L"Quorvel KX-310", false},
      {L"    ", L"Quorvel KX-310", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DriveMatchesModel(c.product, c.model), c.matches) << "'" << c.product << "' in '" << c.model << "'";
}

TEST(DriveMatching, LowerCaseCoversLatinLetters) {
  EXPECT_EQ(LowerText(L"STORAGE Storage .DLL \u00C4\u00D7"), L"storage storage .dll \u00E4\u00D7");
}

}  // namespace
}  // namespace fw
