// The builder's icon step (GiveModelIcon) on real files: the built FW.exe (PE32 in the shipped
// build, PE32+ in the 64-bit test build) and the sample package's model icon, the result written
// out and read back through the system's own resource loader; synthetic and damaged files for
// the refusals.
#include "builder/updater_image.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>

#include "../native/icon_bytes.h"
#include "dialog_driver.h"
#include "resource_icon_images.h"
#include "test_files.h"
#include "test_paths.h"

namespace {

using fw::test::ReadFileBytes;
using fw::test::ScratchFolder;
using fw::test::WriteFileBytes;
using Chars = std::vector<char>;

std::wstring ModelIcon() { return fw::test::SampleDataFolder() + L"\\FW\\Quorvel KX-310\\exe.ico"; }

Chars ToChars(const fw::test::Bytes& b) { return Chars(b.begin(), b.end()); }

// The images of an .ico file by (width, doubled height, bit count): the bytes a resource holds;
// of several with the same triple, the first (the one the replacement takes).
std::map<std::tuple<int, int, int>, Chars> IcoImages(const Chars& ico) {
  std::map<std::tuple<int, int, int>, Chars> images;
  const auto* b = reinterpret_cast<const unsigned char*>(ico.data());
  const int count = b[4] | b[5] << 8;
  for (int i = 0; i < count; ++i) {
    DWORD size = 0, offset = 0;
    memcpy(&size, b + 6 + 16 * i + 8, 4);
    memcpy(&offset, b + 6 + 16 * i + 12, 4);
    LONG width = 0, height = 0;
    WORD bits = 0;
    memcpy(&width, b + offset + 4, 4);
    memcpy(&height, b + offset + 8, 4);
    memcpy(&bits, b + offset + 14, 2);
    images.emplace(std::make_tuple(int(width), int(height), int(bits)),
                   Chars(ico.begin() + offset, ico.begin() + offset + size));
  }
  return images;
}

using fw::ModelIconResult;
using fw::test::ResourceIcons;

// The bytes of `program` given the icon file `icon` as the builder gives them, written to `exe`
// for the system's loader to read; the builder's verdict, and in `sizes` the sizes it names.
ModelIconResult GiveIcon(const Chars& icon, const Chars& program, const std::wstring& exe,
                         std::wstring* sizes = nullptr) {
  std::vector<std::uint8_t> image(program.begin(), program.end());
  const ModelIconResult result =
      fw::GiveModelIcon(image, reinterpret_cast<const std::uint8_t*>(icon.data()), icon.size(), sizes);
  EXPECT_TRUE(WriteFileBytes(exe, Chars(image.begin(), image.end())));
  return result;
}
ModelIconResult GiveIcon(const std::wstring& icon, const std::wstring& exe, std::wstring* sizes = nullptr) {
  return GiveIcon(ReadFileBytes(icon), ReadFileBytes(fw::test::FwExePath()), exe, sizes);
}

std::tuple<int, int, int> Triple(const Chars& image) {
  LONG width = 0, height = 0;
  WORD bits = 0;
  memcpy(&width, image.data() + 4, 4);
  memcpy(&height, image.data() + 8, 4);
  memcpy(&bits, image.data() + 14, 2);
  return {width, height, bits};
}

TEST(ModelIcon, TheModelsImageGoesIntoTheToolsOwn64x64ImageAndNothingElseChanges) {
  ScratchFolder scratch(L"model-icon-model");
  const std::wstring exe = scratch / L"KX-310.exe";
  const Chars original = ReadFileBytes(fw::test::FwExePath());
  const Chars model = ReadFileBytes(ModelIcon());
  const auto modelImages = IcoImages(model);
  ASSERT_EQ(modelImages.size(), 1u);
  ASSERT_EQ(modelImages.begin()->second.size(), 16936u);

  ASSERT_EQ(GiveIcon(ModelIcon(), exe), ModelIconResult::kGiven);

  const std::vector<Chars> before = ResourceIcons(fw::test::FwExePath());
  const std::vector<Chars> after = ResourceIcons(exe);
  ASSERT_EQ(before.size(), 5u);
  ASSERT_EQ(after.size(), 5u);
  int replaced = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (Triple(before[i]) == std::make_tuple(64, 128, 32)) {
      EXPECT_EQ(after[i], modelImages.begin()->second);
      ++replaced;
    } else {
      EXPECT_EQ(after[i], before[i]) << i;  // the four 48x48 images stay
    }
  }
  EXPECT_EQ(replaced, 1);
  // Nothing moved: the file differs from the original in at most the image's bytes.
  const Chars patched = ReadFileBytes(exe);
  ASSERT_EQ(patched.size(), original.size());
  std::size_t first = 0, last = 0, differing = 0;
  for (std::size_t i = 0; i < patched.size(); ++i)
    if (patched[i] != original[i]) {
      if (!differing++) first = i;
      last = i;
    }
  EXPECT_GT(differing, 0u);
  EXPECT_LT(last - first, 16936u);
}

// The program icon as the shell finds it: the first RT_GROUP_ICON that the system enumerates,
// and the RT_ICON IDs its group data lists.
BOOL CALLBACK TakeFirstGroup(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) {
  HRSRC found = ::FindResourceW(module, name, type);
  const auto* data = static_cast<const unsigned char*>(::LockResource(::LoadResource(module, found)));
  const DWORD size = ::SizeofResource(module, found);
  auto& ids = *reinterpret_cast<std::set<int>*>(param);
  if (data && size >= 6)
    for (int i = 0; i < (data[4] | data[5] << 8) && 6 + 14 * (i + 1) <= int(size); ++i)
      ids.insert(data[6 + 14 * i + 12] | data[6 + 14 * i + 13] << 8);
  return FALSE;
}

BOOL CALLBACK TakeImageById(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) {
  HRSRC found = ::FindResourceW(module, name, type);
  const char* data = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
  if (data && IS_INTRESOURCE(name))
    (*reinterpret_cast<std::map<int, Chars>*>(param))[int(ULONG_PTR(name))] =
        Chars(data, data + ::SizeofResource(module, found));
  return TRUE;
}

// Every RT_ICON image by its ID, and the IDs of the program icon, through the system's loader.
struct ProgramIcons {
  std::map<int, Chars> images;
  std::set<int> programIds;
};
ProgramIcons ReadProgramIcons(const std::wstring& exe) {
  ProgramIcons icons;
  fw::LibraryHandle module(
      ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!module) return icons;
  ::EnumResourceNamesW(module.Get(), MAKEINTRESOURCEW(14), TakeFirstGroup, LONG_PTR(&icons.programIds));
  ::EnumResourceNamesW(module.Get(), MAKEINTRESOURCEW(3), TakeImageById, LONG_PTR(&icons.images));
  return icons;
}

// The icon table (tools/make_icon_table.py, fixture icon_table): real icons of Debian's NSIS and
// icons made by icoutils with 16 to 256 pixel images, PNG-compressed ones among them. Each one
// patched into FW.exe changes the program icon (group 128, the 64x64 image) where it holds that
// size, and nothing else: the battery and card icons' 48x48 images stay, also where the .ico
// has a 48x48 32-bit image. The patched programs stay in the table's folder for the peers check
// (check_built_updater.py --icon-table), which reads them with pefile and wrestool.
TEST(ModelIcon, EachIconOfTheTableChangesOnlyTheProgramIconsImages) {
  const std::wstring peers = fw::test::EnvironmentValue(L"FW_PEER_DIR");
  if (peers.empty()) GTEST_SKIP() << "FW_PEER_DIR is not set (CTest sets it)";
  const std::wstring table = peers + L"\\icons";
  const Chars original = ReadFileBytes(fw::test::FwExePath());
  const ProgramIcons before = ReadProgramIcons(fw::test::FwExePath());
  ASSERT_EQ(before.programIds.size(), 1u);
  ASSERT_EQ(before.images.size(), 5u);
  const int programId = *before.programIds.begin();
  ASSERT_EQ(Triple(before.images.at(programId)), std::make_tuple(64, 128, 32));

  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((table + L"\\*.ico").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE) << "no icon table in " << fw::test::Narrow(table);
  int icons = 0, given = 0;
  do {
    const std::wstring icon = table + L"\\" + found.cFileName;
    const std::wstring exe = icon.substr(0, icon.size() - 4) + L".exe";
    const std::string what = fw::test::Narrow(found.cFileName);
    ++icons;
    // The first image of the program icon's size and depth, as the .ico holds it.
    const auto modelImages = IcoImages(ReadFileBytes(icon));
    const auto model = modelImages.find(std::make_tuple(64, 128, 32));
    EXPECT_EQ(GiveIcon(ReadFileBytes(icon), original, exe),
              model != modelImages.end() ? ModelIconResult::kGiven : ModelIconResult::kNoImageOfItsSizes)
        << what;
    const ProgramIcons after = ReadProgramIcons(exe);
    EXPECT_EQ(after.programIds, before.programIds) << what;
    ASSERT_EQ(after.images.size(), before.images.size()) << what;
    for (const auto& [id, image] : before.images) {
      const Chars expected = id == programId && model != modelImages.end() ? model->second : image;
      EXPECT_EQ(after.images.at(id), expected) << what << " icon " << id;
    }
    if (model == modelImages.end()) {
      EXPECT_EQ(ReadFileBytes(exe), original) << what;
    } else {
      ++given;
      const Chars patched = ReadFileBytes(exe);
      ASSERT_EQ(patched.size(), original.size()) << what;
      std::size_t first = patched.size(), last = 0;
      for (std::size_t i = 0; i < patched.size(); ++i)
        if (patched[i] != original[i]) first = std::min(first, i), last = i;
      EXPECT_LT(last - first, model->second.size()) << what;
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  EXPECT_GE(icons, 7);
  EXPECT_GE(given, 2);  // NSIS's menu icon and the made one with a 64x64 image
}

TEST(ModelIcon, AnIconWithNothingInCommonGivesTheSameBytesAndNamesTheMissingSize) {
  ScratchFolder scratch(L"model-icon-none");
  const std::wstring exe = scratch / L"tool.exe";
  std::wstring sizes;
  EXPECT_EQ(GiveIcon(ToChars(fw::test::MakeIco({fw::test::MakeIconImage({16, 16, 4})})),
                     ReadFileBytes(fw::test::FwExePath()), exe, &sizes),
            ModelIconResult::kNoImageOfItsSizes);
  EXPECT_EQ(sizes, L"64x64 32-bit");
  EXPECT_EQ(ReadFileBytes(exe), ReadFileBytes(fw::test::FwExePath()));
}

TEST(ModelIcon, APngImageInTheIconIsSkippedAndTheNextOneUsed) {
  ScratchFolder scratch(L"model-icon-png");
  const std::wstring exe = scratch / L"tool.exe";
  const fw::test::Bytes image = fw::test::MakeIconImage({64, 64, 32, 0, 0, 0x6E});
  ASSERT_EQ(GiveIcon(ToChars(fw::test::MakeIco({fw::test::MakePngImage(), image}, {8})),
                     ReadFileBytes(fw::test::FwExePath()), exe),
            ModelIconResult::kGiven);
  int found = 0;
  for (const Chars& resource : ResourceIcons(exe)) found += resource == ToChars(image) ? 1 : 0;
  EXPECT_EQ(found, 1);
}

// The builder journals these and keeps the tool's icon: the bytes it writes are the ones it had.
TEST(ModelIcon, RefusalsLeaveTheBytesUntouched) {
  ScratchFolder scratch(L"model-icon-refusals");
  const Chars icon = ReadFileBytes(ModelIcon());
  using fw::test::BuildResourceSection;
  using fw::test::IconTree;
  using fw::test::MakePe;
  fw::test::ResNode groupsOnly;
  groupsOnly.children.push_back({14, {{128, {{1033, {}, fw::test::Bytes(20, 1)}}, {}}}, {}});
  fw::test::Bytes loop =
      MakePe(0x10B, BuildResourceSection(IconTree({fw::test::MakeIconImage({64, 64, 32})}), 0x1000, nullptr));
  fw::test::PutU32(loop, 0x200 + 32 + 16 + 8 + 16 + 4,
                   0x80000000u);  // the icon's language directory's entry leads back to the root
  const Chars tool = ReadFileBytes(fw::test::FwExePath());
  Chars truncatedExe = tool;
  truncatedExe.resize(truncatedExe.size() / 2);  // the resources lie at the end
  Chars cutIcon = icon;
  cutIcon.resize(cutIcon.size() - 100);

  struct Case {
    const wchar_t* what;
    Chars exe;
    Chars icon;
    ModelIconResult result;
  };
  const Case cases[] = {
      {L"no resources", ToChars(MakePe(0x10B, fw::test::Bytes(64, 0), false)), icon,
       ModelIconResult::kNoIconsToReplace},
      {L"no icons", ToChars(MakePe(0x10B, BuildResourceSection(groupsOnly, 0x1000, nullptr))), icon,
       ModelIconResult::kNoIconsToReplace},
      {L"a loop in the tree", ToChars(loop), icon, ModelIconResult::kNoIconsToReplace},
      {L"a truncated program", truncatedExe, icon, ModelIconResult::kNoIconsToReplace},
      {L"not a program", Chars(5000, 'x'), icon, ModelIconResult::kNoIconsToReplace},
      {L"a damaged icon", tool, cutIcon, ModelIconResult::kIconDamaged},
      {L"no icon file at all", tool, Chars{'n', 'o', 't', ' ', 'a', 'n'}, ModelIconResult::kIconDamaged},
  };
  for (const Case& c : cases) {
    const std::wstring exe = scratch / L"target.exe";
    EXPECT_EQ(GiveIcon(c.icon, c.exe, exe), c.result) << fw::test::Narrow(c.what);
    EXPECT_EQ(ReadFileBytes(exe), c.exe) << fw::test::Narrow(c.what);
  }
}

}  // namespace
