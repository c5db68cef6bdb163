#include "package/resource_icons.h"

#include <gtest/gtest.h>

#include "icon_bytes.h"

namespace {

using fw::CIcoFile;
using fw::IconPatchStatus;
using fw::test::BuildResourceSection;
using fw::test::Bytes;
using fw::test::IconTree;
using fw::test::kSectionRaw;
using fw::test::kSectionRva;
using fw::test::MakeIco;
using fw::test::MakeIconImage;
using fw::test::MakePe;
using fw::test::PutU16;
using fw::test::PutU32;
using fw::test::ResNode;

CIcoFile LoadIco(const Bytes& bytes) {
  CIcoFile ico;
  EXPECT_TRUE(ico.LoadFromBytes(bytes.data(), bytes.size()));
  return ico;
}

fw::IconPatchResult Patch(Bytes& exe, const CIcoFile& ico) {
  return fw::ReplaceIconImages(exe.data(), exe.size(), ico);
}

Bytes Slice(const Bytes& b, std::size_t at, std::size_t length) {
  return Bytes(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + length));
}

// The tool's own icon set: four 48x48 images and one 64x64, all 32 bits.
std::vector<Bytes> ToolImages() {
  return {MakeIconImage({48, 48, 32, 0, 0, 0xA1}), MakeIconImage({48, 48, 32, 0, 0, 0xA2}),
          MakeIconImage({64, 64, 32, 0, 0, 0xA3}), MakeIconImage({48, 48, 32, 0, 0, 0xA4}),
          MakeIconImage({48, 48, 32, 0, 0, 0xA5})};
}

TEST(ResourceIcons, TheModelsImageReplacesTheMatchingImageOfPe32AndPe32PlusAlike) {
  const CIcoFile model = LoadIco(MakeIco({MakeIconImage({64, 64, 32, 0, 0, 0x5C})}));
  for (std::uint16_t magic : {0x10B, 0x20B}) {
    std::vector<std::size_t> at;
    const Bytes section = BuildResourceSection(IconTree(ToolImages()), kSectionRva, &at);
    Bytes exe = MakePe(magic, section);
    if (magic == 0x20B) {
      // Where a PE32 reader would look for the resource directory, a PE32+ file holds the
      // export directory: it must not be taken for the resources.
      PutU32(exe, fw::test::kPeOffset + 136, kSectionRva + 4);
    }
    const Bytes before = exe;
    const auto result = Patch(exe, model);
    ASSERT_EQ(result.status, IconPatchStatus::kPatched) << std::hex << magic;
    EXPECT_EQ(result.nReplaced, 1);
    EXPECT_EQ(Slice(exe, kSectionRaw + at[2], 16936), MakeIconImage({64, 64, 32, 0, 0, 0x5C}));
    // Everything else is as it was.
    Bytes expected = before;
    const Bytes image = MakeIconImage({64, 64, 32, 0, 0, 0x5C});
    std::copy(image.begin(), image.end(), expected.begin() + std::ptrdiff_t(kSectionRaw + at[2]));
    EXPECT_EQ(exe, expected);
  }
}

TEST(ResourceIcons, EveryLanguageOfEveryMatchingIconIsReplacedAndNothingElse) {
  const CIcoFile ico =
      LoadIco(MakeIco({MakeIconImage({16, 16, 4, 0, 0, 0x01}), MakeIconImage({48, 48, 32, 0, 0, 0x02})}));
  std::vector<std::size_t> at;
  Bytes exe = MakePe(0x10B, BuildResourceSection(IconTree(ToolImages(), {1033, 1031}), kSectionRva, &at));
  const auto result = Patch(exe, ico);
  ASSERT_EQ(result.status, IconPatchStatus::kPatched);
  EXPECT_EQ(result.nReplaced, 8);  // four 48x48 images in two languages
  for (std::size_t i = 0; i < at.size(); ++i) {
    const bool is64 = i == 4 || i == 5;
    EXPECT_EQ(exe[kSectionRaw + at[i] + 40], is64 ? 0xA3 : 0x02) << i;
  }
}

TEST(ResourceIcons, AnIcoImageLargerThanTheResourceIsNotWritten) {
  // Same triple (32x32, 8 bits), but the .ico image carries 256 colours and the resource 16.
  const CIcoFile ico = LoadIco(MakeIco({MakeIconImage({32, 32, 8, 0, 0, 0x77})}));
  const Bytes small = MakeIconImage({32, 32, 8, 16, 0, 0x10});
  std::vector<std::size_t> at;
  Bytes exe =
      MakePe(0x10B, BuildResourceSection(IconTree({small, MakeIconImage({32, 32, 8, 0, 0, 0x20})}), kSectionRva, &at));
  const auto result = Patch(exe, ico);
  ASSERT_EQ(result.status, IconPatchStatus::kPatched);
  EXPECT_EQ(result.nReplaced, 1);
  EXPECT_EQ(Slice(exe, kSectionRaw + at[0], small.size()), small);
  EXPECT_EQ(exe[kSectionRaw + at[1] + 40], 0x77);
}

TEST(ResourceIcons, WithoutResourcesOrIconsNothingIsDone) {
  const CIcoFile ico = LoadIco(MakeIco({MakeIconImage({48, 48, 32})}));
  Bytes bare = MakePe(0x10B, Bytes(64, 0), false);
  EXPECT_EQ(Patch(bare, ico).status, IconPatchStatus::kNoResources);

  ResNode root;
  root.children.push_back({14, {{128, {{1033, {}, Bytes(20, 1)}}, {}}}, {}});  // RT_GROUP_ICON only
  // An entry named by a string is no RT_ICON even if its offset's low bits read 3.
  root.children.push_back({0x80000003u, {{1, {{1033, {}, MakeIconImage({48, 48, 32})}}, {}}}, {}});
  // An identifier is its whole 32-bit value: 0x10003 is not RT_ICON either.
  root.children.push_back({0x10003u, {{1, {{1033, {}, MakeIconImage({48, 48, 32})}}, {}}}, {}});
  Bytes noIcons = MakePe(0x10B, BuildResourceSection(root, kSectionRva, nullptr));
  const Bytes before = noIcons;
  EXPECT_EQ(Patch(noIcons, ico).status, IconPatchStatus::kNoIcons);
  EXPECT_EQ(noIcons, before);
}

TEST(ResourceIcons, DamagedFilesGiveDamagedAndStayUntouched) {
  const CIcoFile ico = LoadIco(MakeIco({MakeIconImage({48, 48, 32, 0, 0, 0x99})}));
  std::vector<std::size_t> at;
  const Bytes section = BuildResourceSection(IconTree(ToolImages()), kSectionRva, &at);
  const Bytes good = MakePe(0x10B, section);
  const std::size_t optional = fw::test::kPeOffset + 24;
  const std::size_t table = optional + 224;
  // Layout of the tree: root (16 + 8), RT_ICON directory (16 + 5 * 8), five language
  // directories (16 + 8 each), then five data entries.
  const std::size_t iconDir = 24;
  const std::size_t firstLanguageDir = iconDir + 16 + 5 * 8;
  const std::size_t firstDataEntry = firstLanguageDir + 5 * 24;

  auto with = [&](auto change) {
    Bytes b = good;
    change(b);
    return b;
  };
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"e_lfanew past the end", with([](Bytes& b) { PutU32(b, 0x3C, 0xFFFFFFF0); })},
      {"no PE signature", with([](Bytes& b) { b[fw::test::kPeOffset] = 'X'; })},
      {"unknown magic", with([&](Bytes& b) { PutU16(b, optional, 0x107); })},
      {"optional header past the end", with([](Bytes& b) { PutU16(b, fw::test::kPeOffset + 20, 0xFFFF); })},
      {"section table past the end", with([](Bytes& b) { PutU16(b, fw::test::kPeOffset + 6, 0xFFFF); })},
      {"resource RVA in no section", with([&](Bytes& b) { PutU32(b, optional + 96 + 16, 0x9000); })},
      {"section raw data past the end", with([&](Bytes& b) { PutU32(b, table + 20, 0x7FFFFFF0); })},
      {"truncated file", Bytes(good.begin(), good.end() - 100)},
      {"root entry count past the section", with([](Bytes& b) { PutU16(b, kSectionRaw + 14, 0x4000); })},
      {"subdirectory offset past the section", with([&](Bytes& b) { PutU32(b, kSectionRaw + 16 + 4, 0x8000FFF0u); })},
      {"a loop back to the root",
       with([&](Bytes& b) { PutU32(b, kSectionRaw + firstLanguageDir + 16 + 4, 0x80000000u); })},
      {"a loop to the icon directory",
       with([&](Bytes& b) { PutU32(b, kSectionRaw + firstLanguageDir + 16 + 4, 0x80000000u | iconDir); })},
      {"data entry past the section",
       with([&](Bytes& b) { PutU32(b, kSectionRaw + firstLanguageDir + 16 + 4, 0x7FFFFFF0u); })},
      {"data RVA outside every section", with([&](Bytes& b) { PutU32(b, kSectionRaw + firstDataEntry, 0x50000); })},
      {"data size past the section", with([&](Bytes& b) { PutU32(b, kSectionRaw + firstDataEntry + 4, 0x100000); })},
      {"RT_ICON points at data",
       with([&](Bytes& b) { PutU32(b, kSectionRaw + 16 + 4, std::uint32_t(firstDataEntry)); })},
  };
  for (const Case& c : cases) {
    Bytes exe = c.bytes;
    EXPECT_EQ(Patch(exe, ico).status, IconPatchStatus::kDamaged) << c.what;
    EXPECT_EQ(exe, c.bytes) << c.what;
  }
  Bytes sound = good;
  EXPECT_EQ(Patch(sound, ico).status, IconPatchStatus::kPatched);
}

TEST(ResourceIcons, ADamagedEntryLateInTheTreeLeavesTheEarlierMatchesUnwritten) {
  const CIcoFile ico = LoadIco(MakeIco({MakeIconImage({48, 48, 32, 0, 0, 0x99})}));
  std::vector<std::size_t> at;
  Bytes exe = MakePe(0x10B, BuildResourceSection(IconTree(ToolImages()), kSectionRva, &at));
  // The last data entry (after five language directories) points past the end.
  const std::size_t lastDataEntry = 24 + 16 + 5 * 8 + 5 * 24 + 4 * 16;
  PutU32(exe, kSectionRaw + lastDataEntry, kSectionRva + 0x70000);
  const Bytes before = exe;
  EXPECT_EQ(Patch(exe, ico).status, IconPatchStatus::kDamaged);
  EXPECT_EQ(exe, before);
}

TEST(ResourceIcons, AResourceTooSmallForAHeaderIsLeftAlone) {
  const CIcoFile ico = LoadIco(MakeIco({MakeIconImage({48, 48, 32})}));
  Bytes exe = MakePe(0x10B, BuildResourceSection(IconTree({Bytes(12, 0x30)}), kSectionRva, nullptr));
  const Bytes before = exe;
  const auto result = Patch(exe, ico);
  EXPECT_EQ(result.status, IconPatchStatus::kPatched);
  EXPECT_EQ(result.nReplaced, 0);
  EXPECT_EQ(exe, before);
}

}  // namespace
