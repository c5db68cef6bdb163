#include "pe/resource_icons.h"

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
  for (std::size_t i = 0; i < 10; ++i) {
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
  // Layout of the tree: root (16 + 2 * 8), RT_ICON directory (16 + 5 * 8), five language
  // directories (16 + 8 each), the RT_GROUP_ICON directory and its group's language directory
  // (16 + 8 each), then five data entries of the images and the group's.
  const std::size_t iconDir = 32;
  const std::size_t firstLanguageDir = iconDir + 16 + 5 * 8;
  const std::size_t groupDir = firstLanguageDir + 5 * 24;
  const std::size_t firstDataEntry = groupDir + 2 * 24;
  const std::size_t groupDataEntry = firstDataEntry + 5 * 16;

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
      {"RT_GROUP_ICON points at data",
       with([&](Bytes& b) { PutU32(b, kSectionRaw + 16 + 8 + 4, std::uint32_t(groupDataEntry)); })},
      {"the group's directory loops to the root",
       with([&](Bytes& b) { PutU32(b, kSectionRaw + groupDir + 16 + 4, 0x80000000u); })},
      {"the group's data past the section",
       with([&](Bytes& b) { PutU32(b, kSectionRaw + groupDataEntry + 4, 0x100000); })},
      {"the group lists more images than its data holds",
       with([&](Bytes& b) { PutU16(b, kSectionRaw + at[5] + 4, 6); })},
      {"the group's data too short for its header",
       with([&](Bytes& b) { PutU32(b, kSectionRaw + groupDataEntry + 4, 5); })},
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
  // The last image's data entry (after seven language directories) points past the end.
  const std::size_t lastDataEntry = 32 + 16 + 5 * 8 + 7 * 24 + 4 * 16;
  PutU32(exe, kSectionRaw + lastDataEntry, kSectionRva + 0x70000);
  const Bytes before = exe;
  EXPECT_EQ(Patch(exe, ico).status, IconPatchStatus::kDamaged);
  EXPECT_EQ(exe, before);
}

// The tool's own resources: RT_ICON 1 to 5 in the order of the resource script, the program
// icon (group 128) with the 64x64 image, the battery and card icons (129 to 132) with one
// 48x48 image each.
ResNode ToolTree() {
  return IconTree({MakeIconImage({64, 64, 32, 0, 0, 0xA1}), MakeIconImage({48, 48, 32, 0, 0, 0xA2}),
                   MakeIconImage({48, 48, 32, 0, 0, 0xA3}), MakeIconImage({48, 48, 32, 0, 0, 0xA4}),
                   MakeIconImage({48, 48, 32, 0, 0, 0xA5})},
                  {1033}, {{128, {1}}, {129, {2}}, {130, {3}}, {131, {4}}, {132, {5}}});
}

Bytes WithImageAt(Bytes exe, std::size_t at, const Bytes& image) {
  std::copy(image.begin(), image.end(), exe.begin() + std::ptrdiff_t(kSectionRaw + at));
  return exe;
}

TEST(ResourceIcons, OnlyTheProgramIconsImagesChangeAndTheRowIconsStayByteForByte) {
  // .ico files as real ones come: several sizes and depths, a PNG-compressed 256x256 image.
  const Bytes image64 = MakeIconImage({64, 64, 32, 0, 0, 0x64});
  const Bytes image48 = MakeIconImage({48, 48, 32, 0, 0, 0x48});
  const Bytes small[] = {MakeIconImage({16, 16, 4, 0, 0, 0x16}), MakeIconImage({32, 32, 32, 0, 0, 0x32})};
  struct Case {
    const char* what;
    std::vector<Bytes> ico;
    bool replaced;
  };
  const Case cases[] = {
      {"16, 32, 48, 64 and a PNG", {small[0], small[1], image48, image64, fw::test::MakePngImage()}, true},
      {"64 alone", {image64}, true},
      {"48 but no 64: the row icons' size only", {small[0], image48, fw::test::MakePngImage()}, false},
      {"a PNG alone", {fw::test::MakePngImage()}, false},
  };
  for (const Case& c : cases) {
    const CIcoFile ico = LoadIco(MakeIco(c.ico));
    std::vector<std::size_t> at;
    Bytes exe = MakePe(0x10B, BuildResourceSection(ToolTree(), kSectionRva, &at));
    const Bytes before = exe;
    const auto result = Patch(exe, ico);
    ASSERT_EQ(result.status, IconPatchStatus::kPatched) << c.what;
    EXPECT_EQ(result.nReplaced, c.replaced ? 1 : 0) << c.what;
    // The program icon's sizes come back, so that a builder can say which the .ico lacks.
    ASSERT_EQ(result.programIconImages.size(), 1u) << c.what;
    EXPECT_EQ(result.programIconImages[0].width, 64);
    EXPECT_EQ(result.programIconImages[0].height, 128);
    EXPECT_EQ(result.programIconImages[0].bitCount, 32);
    // Everything but the program icon's image is as it was, the four 48x48 images included.
    EXPECT_EQ(exe, c.replaced ? WithImageAt(before, at[0], image64) : before) << c.what;
  }
}

TEST(ResourceIcons, TheProgramIconIsTheFirstGroupInTableOrder) {
  // Five 48x48 images; the .ico's 48x48 image goes into those of the first group only.
  std::vector<Bytes> images;
  for (std::uint8_t i = 1; i <= 5; ++i) images.push_back(MakeIconImage({48, 48, 32, 0, 0, i}));
  const Bytes model = MakeIconImage({48, 48, 32, 0, 0, 0x99});
  const CIcoFile ico = LoadIco(MakeIco({model}));
  constexpr std::uint32_t kNamed = 0x80000000u;  // a named entry: the format sorts them first
  struct Case {
    const char* what;
    std::vector<fw::test::IconGroup> groups;
    std::vector<std::size_t> replaced;  // image indexes
  };
  const Case cases[] = {
      {"IDs ascending: the lowest", {{1, {3}}, {2, {1}}, {7, {2}}}, {2}},
      {"a named group before the IDs", {{kNamed | 0x300, {4, 5}}, {1, {1}}}, {3, 4}},
      {"a group of several images", {{100, {2, 1, 5}}, {101, {3}}}, {0, 1, 4}},
      {"IDs that name no image are passed over", {{5, {9, 4, 0}}, {6, {1}}}, {3}},
      {"an ID listed twice is written once", {{5, {2, 2}}}, {1}},
      {"an empty group changes nothing", {{5, {}}, {6, {1}}}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> at;
    Bytes exe = MakePe(0x10B, BuildResourceSection(IconTree(images, {1033}, c.groups), kSectionRva, &at));
    Bytes expected = exe;
    for (std::size_t i : c.replaced) expected = WithImageAt(expected, at[i], model);
    const auto result = Patch(exe, ico);
    ASSERT_EQ(result.status, IconPatchStatus::kPatched) << c.what;
    EXPECT_EQ(result.nReplaced, int(c.replaced.size())) << c.what;
    EXPECT_EQ(result.programIconImages.size(), c.replaced.size()) << c.what;
    EXPECT_EQ(exe, expected) << c.what;
  }
}

TEST(ResourceIcons, EveryLanguageOfTheGroupListsImagesOfTheProgramIcon) {
  // The group in two languages, each listing another image; the images in two languages each.
  std::vector<Bytes> images;
  for (std::uint8_t i = 1; i <= 3; ++i) images.push_back(MakeIconImage({32, 32, 8, 0, 0, i}));
  ResNode root = IconTree(images, {1031, 1033});
  root.children[1].children = {
      {1, {{1031, {}, fw::test::GroupIconData({2})}, {1033, {}, fw::test::GroupIconData({3})}}, {}},
      {2, {{1033, {}, fw::test::GroupIconData({1})}}, {}}};
  const Bytes model = MakeIconImage({32, 32, 8, 0, 0, 0x77});
  std::vector<std::size_t> at;
  Bytes exe = MakePe(0x20B, BuildResourceSection(root, kSectionRva, &at));
  Bytes expected = exe;
  for (std::size_t i : {2, 3, 4, 5}) expected = WithImageAt(expected, at[i], model);  // images 2 and 3, both languages
  const auto result = Patch(exe, LoadIco(MakeIco({model})));
  ASSERT_EQ(result.status, IconPatchStatus::kPatched);
  EXPECT_EQ(result.nReplaced, 4);
  EXPECT_EQ(exe, expected);
}

TEST(ResourceIcons, IconsWithoutAGroupAreNoProgramIcon) {
  // The shell shows the default icon for such a file: there is nothing of the program's to give.
  const CIcoFile ico = LoadIco(MakeIco({MakeIconImage({48, 48, 32})}));
  ResNode root = IconTree({MakeIconImage({48, 48, 32})});
  const Bytes withGroup = MakePe(0x10B, BuildResourceSection(root, kSectionRva, nullptr));
  root.children.pop_back();
  // Root (16 + 2 * 8), RT_ICON, its language, then the RT_GROUP_ICON directory.
  Bytes emptyGroups = withGroup;
  PutU16(emptyGroups, kSectionRaw + 32 + 24 + 24 + 14, 0);
  for (const Bytes& file : {MakePe(0x10B, BuildResourceSection(root, kSectionRva, nullptr)), emptyGroups}) {
    Bytes exe = file;
    EXPECT_EQ(Patch(exe, ico).status, IconPatchStatus::kNoIcons);
    EXPECT_EQ(exe, file);
  }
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
