#include "pe/ico_file.h"

#include <gtest/gtest.h>

#include "icon_bytes.h"

namespace {

using fw::CIcoFile;
using fw::test::Bytes;
using fw::test::IconImageShape;
using fw::test::MakeIco;
using fw::test::MakeIconImage;
using fw::test::MakePngImage;

// An empty vector may hand over a null pointer with size 0, which the "empty" case below relies on
// being refused.
bool Load(CIcoFile& ico, const Bytes& bytes) { return ico.LoadFromBytes(bytes.data(), bytes.size()); }

TEST(IcoFile, ColourTableEntriesByBitCountCompressionAndColoursUsed) {
  struct Case {
    std::uint32_t clrUsed, compression;
    std::uint16_t bits;
    int expected;
  };
  // 4 and 8 bits take biClrUsed when it is set, else 2 to the power of the bit count. 16 and 32
  // bits have no table for compression 0, three entries for 3 and biClrUsed for other values. 0
  // and 24 bits take biClrUsed as it stands.
  const Case cases[] = {
      {0, 0, 1, 2},    {7, 0, 1, 2},  // always two for 1 bit
      {0, 0, 4, 16},   {5, 0, 4, 5},  {0, 0, 8, 256}, {20, 0, 8, 20}, {0, 0, 16, 0},
      {0, 3, 16, 3},   {9, 1, 16, 9},  // BI_RGB, BI_BITFIELDS, other
      {0, 0, 32, 0},   {0, 3, 32, 3}, {4, 0, 32, 0},  {9, 2, 32, 9},  {0, 0, 24, 0},
      {12, 0, 24, 12}, {0, 0, 0, 0},  {6, 0, 0, 6},   {5, 0, 2, 0},   {5, 3, 64, 0},  // any other bit count
  };
  for (const Case& c : cases)
    EXPECT_EQ(fw::GetColorTableSize(c.clrUsed, c.compression, c.bits), c.expected)
        << c.bits << " bits, biClrUsed " << c.clrUsed << ", compression " << c.compression;
}

TEST(IcoFile, StridesAndSizesOfEachImage) {
  struct Case {
    IconImageShape shape;
    int colors, xorStride, andStride;
  };
  // Rows are padded to 32 bits: 17 pixels of 4 bits are 68 bits, so three words or 12 bytes, while
  // the AND row's 17 bits fit one word of 4 bytes.
  const Case cases[] = {
      {{64, 64, 32}, 0, 256, 8},  // the model's icon: 40 + 16,384 + 512 = 16,936 bytes
      {{32, 32, 4}, 16, 16, 4},  {{32, 32, 8}, 256, 32, 4}, {{16, 16, 1}, 2, 4, 4},
      {{48, 48, 24}, 0, 144, 8}, {{17, 5, 4, 3}, 3, 12, 4}, {{16, 16, 16, 0, 3}, 3, 32, 4},
  };
  for (const Case& c : cases) {
    CIcoFile ico;
    ASSERT_TRUE(Load(ico, MakeIco({MakeIconImage(c.shape)})));
    const CIcoFile::Image& image = ico.GetImage(0);
    EXPECT_EQ(image.nColors, c.colors);
    EXPECT_EQ(image.nXorStride, c.xorStride);
    EXPECT_EQ(image.nAndStride, c.andStride);
    EXPECT_EQ(image.nXorSize, c.shape.height * c.xorStride);
    EXPECT_EQ(image.nAndSize, c.shape.height * c.andStride);
    // The header member holds the colour table too, at four bytes per entry.
    EXPECT_EQ(image.header.size(), 40u + 4u * unsigned(c.colors));
    EXPECT_EQ(image.ResourceSize(), MakeIconImage(c.shape).size());
  }
  CIcoFile model;
  ASSERT_TRUE(Load(model, MakeIco({MakeIconImage({64, 64, 32})})));
  EXPECT_EQ(model.GetImage(0).ResourceSize(), 16936u);
}

TEST(IcoFile, FindsTheFirstImageWithTheExactWidthDoubledHeightAndBitCount) {
  CIcoFile ico;
  // The two 48x48 images of 32 bits differ just in their fill byte, so the first XOR byte tells
  // them apart.
  ASSERT_TRUE(Load(ico, MakeIco({MakeIconImage({32, 32, 4}), MakeIconImage({48, 48, 32, 0, 0, 0x01}),
                                 MakeIconImage({48, 48, 32, 0, 0, 0x02}), MakeIconImage({48, 48, 8})})));
  EXPECT_EQ(ico.FindImage(48, 96, 32), 1);  // the first of two with that triple
  EXPECT_EQ(ico.FindImage(48, 96, 8), 3);
  EXPECT_EQ(ico.FindImage(32, 64, 4), 0);
  EXPECT_EQ(ico.FindImage(48, 48, 32), -1);  // the height is the doubled one
  EXPECT_EQ(ico.FindImage(32, 64, 8), -1);
  EXPECT_EQ(ico.GetImage(1).xorBits.front(), 0x01);
}

TEST(IcoFile, APngImageIsSkippedAndReadingResumesAtTheNextEntrysOffset) {
  // Padding behind the PNG: only the directory's offset finds the image after it.
  const Bytes bytes = MakeIco({MakeIconImage({16, 16, 4}), MakePngImage(), MakeIconImage({32, 32, 32, 0, 0, 0x33})});
  // Gap i follows image i, so the 24 bytes lie between the PNG and the 32x32 image.
  const Bytes padded =
      MakeIco({MakeIconImage({16, 16, 4}), MakePngImage(), MakeIconImage({32, 32, 32, 0, 0, 0x33})}, {0, 24});
  for (const Bytes* file : {&bytes, &padded}) {
    CIcoFile ico;
    ASSERT_TRUE(Load(ico, *file));
    ASSERT_EQ(ico.GetImageCount(), 3);
    EXPECT_FALSE(ico.GetImage(1).bUsable);
    EXPECT_EQ(ico.FindImage(32, 64, 32), 2);
    EXPECT_EQ(ico.GetImage(2).xorBits.front(), 0x33);
  }
  // A PNG as the last image ends the reading.
  CIcoFile last;
  ASSERT_TRUE(Load(last, MakeIco({MakeIconImage({16, 16, 4}), MakePngImage()})));
  EXPECT_EQ(last.FindImage(16, 32, 4), 0);
}

TEST(IcoFile, DamagedFilesAreRefusedWithoutReadingPastTheirEnd) {
  const Bytes good = MakeIco({MakeIconImage({32, 32, 8}), MakeIconImage({16, 16, 4})});
  Bytes countTooLarge = good;
  // 400 entries need 6 + 400 * 16 = 6,406 bytes; the file has 2,550.
  fw::test::PutU16(countTooLarge, 4, 400);  // the directory runs past the end
  Bytes hugeColours = MakeIco({MakeIconImage({16, 16, 4})});
  // At four bytes each, these colours take 0x1FFFFFFFC bytes, more than 32 bits can hold.
  fw::test::PutU32(hugeColours, 6 + 16 + 32, 0x7FFFFFFF);  // biClrUsed out of proportion
  Bytes tall = MakeIco({MakeIconImage({16, 16, 32})});
  // The XOR stride becomes 16,768,772 bytes; times 2,047 rows that is over 34 billion, past the
  // 32-bit range.
  fw::test::PutU32(tall, 6 + 16 + 4, 2047);  // bitmaps far larger than the file
  fw::test::PutU32(tall, 6 + 16 + 8, 4094);
  fw::test::PutU16(tall, 6 + 16 + 14, 0xFFFF);
  Bytes negative = MakeIco({MakeIconImage({16, 16, 32})});
  fw::test::PutU32(negative, 6 + 16 + 4, 0xFFFFFF00);  // a negative width
  Bytes resumePastEnd = MakeIco({MakePngImage(), MakeIconImage({16, 16, 4})});
  // The offset field of entry 1, used because image 0 is a PNG. Adding 40 to it in 32 bits would
  // wrap to 24, back inside the file.
  fw::test::PutU32(resumePastEnd, 6 + 16 + 12, 0xFFFFFFF0);

  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"header cut", Bytes(good.begin(), good.begin() + 5)},
      {"directory cut", Bytes(good.begin(), good.begin() + 20)},
      {"last bitmap cut", Bytes(good.begin(), good.end() - 1)},
      {"colour table cut", Bytes(good.begin(), good.begin() + 6 + 32 + 40 + 100)},
      {"count past the end", countTooLarge},
      {"colour table out of proportion", hugeColours},
      {"bitmaps out of proportion", tall},
      {"negative width", negative},
      {"resume offset past the end", resumePastEnd},
  };
  for (const Case& c : cases) {
    CIcoFile ico;
    EXPECT_FALSE(Load(ico, c.bytes)) << c.what;
  }
  // One object takes both loads, so the final count of 0 shows that the two earlier images are
  // gone.
  CIcoFile ico;
  EXPECT_TRUE(Load(ico, good));
  EXPECT_EQ(ico.GetImageCount(), 2);
  // A later load releases what an earlier one held, and an empty directory is a valid file.
  EXPECT_TRUE(Load(ico, MakeIco({})));
  EXPECT_EQ(ico.GetImageCount(), 0);
  EXPECT_EQ(ico.FindImage(32, 64, 8), -1);
}

}  // namespace
