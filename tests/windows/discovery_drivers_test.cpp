// Version resources and the driver folder walk, against the test driver libraries and a real
// twain_32 folder in the test prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "discovery/driver_discovery.h"
#include "discovery/file_version_info.h"
#include "discovery_fixture.h"
#include "file_failure_sim.h"
#include "folder_link.h"
#include "journal_watch.h"

namespace fw {
namespace {

TEST(FileVersionInfo, ValuesOfTheFirstTranslation) {
  struct Case {
    const wchar_t* variant;
    const wchar_t* company;
    const wchar_t* product;
    const wchar_t* special;
  };
  const Case cases[] = {
      {L"kx310_storage", L"Quorvel Inc.", L"Quorvel KX-310", L"Storage"},
      {L"leading_blank", L"Quorvel Inc.", L"Quorvel KX-310", L" storage"},
      {L"trailing_blank", L"Quorvel Inc.", L"Quorvel KX-310 ", L"storage"},
      {L"empty_product", L"Quorvel Inc.", L"", L"storage"},
      // The second translation alone names a product; only the first is read.
      {L"two_translations", L"Quorvel Inc.", L"", L"storage"},
  };
  for (const Case& c : cases) {
    CFileVersionInfo info;
    ASSERT_TRUE(info.Open(test::TestDriver(c.variant))) << c.variant;
    EXPECT_EQ(info.GetCompanyName(), c.company) << c.variant;
    EXPECT_EQ(info.GetProductName(), c.product) << c.variant;
    EXPECT_EQ(info.GetSpecialBuild(), c.special) << c.variant;
    EXPECT_EQ(info.GetValue(CFileVersionInfo::kFileDescription), L"Quorvel test scanner driver") << c.variant;
    EXPECT_EQ(info.GetValue(CFileVersionInfo::kComments), L"") << c.variant;  // no Comments key
    EXPECT_EQ(info.GetFileName(), test::TestDriver(c.variant));
  }
}

TEST(FileVersionInfo, NoVersionBlock) {
  test::ScratchFolder folder(L"fw_version_info");
  const std::wstring text = folder.Sub(L"plain.dll");
  test::WriteBytes(text, "not a library");
  const auto expectNoValues = [](const CFileVersionInfo& info, const std::wstring& what) {
    for (int i = 0; i < CFileVersionInfo::kKeyCount; ++i)
      EXPECT_EQ(info.GetValue(i), L"") << what << ": " << CFileVersionInfo::kKeys[i];
  };
  for (const std::wstring& path : {test::TestDriver(L"unversioned"), text, folder.Sub(L"missing.dll")}) {
    CFileVersionInfo info;
    EXPECT_FALSE(info.Open(path));
    expectNoValues(info, path);
    // The same object after a file with a version block: nothing of that file is left.
    ASSERT_TRUE(info.Open(test::TestDriver(L"kx310_storage")));
    ASSERT_EQ(info.GetProductName(), L"Quorvel KX-310");
    EXPECT_FALSE(info.Open(path));
    expectNoValues(info, L"after a versioned file, " + path);
    EXPECT_EQ(info.GetFileName(), path);
  }
  EXPECT_STREQ(CFileVersionInfo::kKeys[CFileVersionInfo::kFileVersion], L"FileVersion");
  EXPECT_STREQ(CFileVersionInfo::kKeys[CFileVersionInfo::kProductName], L"ProductName");
  EXPECT_STREQ(CFileVersionInfo::kKeys[CFileVersionInfo::kSpecialBuild], L"SpecialBuild");
}

// FindDriverLibraries appends to the process-wide g_arrDevices, so entries left by another test
// would spoil the exact lists and counts checked here.
class DriverWalkTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearDevices(); }
  void TearDown() override { ClearDevices(); }
};

TEST_F(DriverWalkTest, OnlyQualifyingLibrariesInWalkOrder) {
  test::TwainFolder twain;
  const std::wstring root = twain.Folder(L"quorvel_walk");
  const std::wstring sub = root + L"\\Sub";
  const std::wstring deeper = sub + L"\\Deeper";
  ::CreateDirectoryW(sub.c_str(), nullptr);
  ::CreateDirectoryW(deeper.c_str(), nullptr);
  // Name and version resource vary separately. old.dll.old and kx310.ds carry a qualifying
  // resource, so only their names can exclude them; blank.dll to unversioned.dll have a proper
  // name, so only their resource can.
  const std::map<std::wstring, const wchar_t*> files = {
      {root + L"\\kx310.dll", L"kx310_storage"},    // qualifies
      {root + L"\\UPPER.DLL", L"kx310_storage"},    // upper-case extension counts
      {root + L"\\old.dll.old", L"kx310_storage"},  // not ".dll" at the end
      {root + L"\\kx310.ds", L"kx310_storage"},     // not a .dll name
      {root + L"\\blank.dll", L"leading_blank"},
      {root + L"\\storage2.dll", L"storage2"},
      {root + L"\\noproduct.dll", L"empty_product"},
      {root + L"\\twotrans.dll", L"two_translations"},
      {root + L"\\unversioned.dll", L"unversioned"},
      {sub + L"\\trailing.dll", L"trailing_blank"},   // qualifies, blank kept
      {deeper + L"\\kx410d.Dll", L"kx410d_storage"},  // qualifies, any depth
  };
  // A failed copy must stop the test: an absent file would otherwise look like one the walk had
  // rejected.
  for (const auto& [path, variant] : files) ASSERT_TRUE(test::CopyTestDriver(variant, path)) << path.c_str();

  FindDriverLibraries(root);
  const std::vector<DEVICEINFO> found = g_arrDevices.GetAll();
  std::vector<std::wstring> paths;
  for (const DEVICEINFO& d : found) paths.push_back(d.strDriverPath);
  // The listing order of a folder is not fixed, so the set is compared sorted, while `paths` keeps
  // the walk order for the check below. The sort goes by character code: "Sub" before "UPPER"
  // before "kx310".
  std::vector<std::wstring> sorted = paths;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::wstring>{root + L"\\Sub\\Deeper\\kx410d.Dll", root + L"\\Sub\\trailing.dll",
                                               root + L"\\UPPER.DLL", root + L"\\kx310.dll"}));
  // A subfolder's libraries come where the walk met the subfolder: together, deeper ones first
  // within it only if the listing met Deeper first; here Sub holds Deeper and one file.
  const auto inSub = [&](const std::wstring& p) { return p.rfind(sub, 0) == 0; };
  // The two libraries below Sub must be neighbours. kx310.dll, Deeper\kx410d.Dll, trailing.dll,
  // UPPER.DLL passes; with UPPER.DLL between the two, firstSub + 1 would fail.
  const auto firstSub = std::find_if(paths.begin(), paths.end(), inSub);
  ASSERT_NE(firstSub, paths.end());
  EXPECT_TRUE(std::all_of(firstSub, firstSub + 2, inSub));

  for (const DEVICEINFO& d : found) {
    EXPECT_EQ(d.strCompany, L"Quorvel Inc.");
    // The kind is stored in lower case, although the resource of kx310_storage says "Storage".
    EXPECT_EQ(d.strKind, L"storage");
    EXPECT_EQ(d.bStorageMode, 0);
    // The walk fills in only what the version resource and the path give; drive and versions
    // belong to later steps of the refresh.
    EXPECT_TRUE(d.strDrive.empty() && d.strFwVersion.empty() && d.strNewFwVersion.empty());
    const std::wstring expectedModel = d.strDriverPath.find(L"trailing") != std::wstring::npos ? L"Quorvel KX-310 "
                                       : d.strDriverPath.find(L"kx410d") != std::wstring::npos ? L"Quorvel KX-410D"
                                                                                               : L"Quorvel KX-310";
    EXPECT_EQ(d.strModel, expectedModel) << d.strDriverPath.c_str();
  }
}

TEST_F(DriverWalkTest, MissingOrEmptyFolderAddsNothing) {
  test::TwainFolder twain;
  const std::wstring empty = twain.Folder(L"quorvel_empty");
  DEVICEINFO listed;
  listed.strModel = L"Quorvel KX-310";
  listed.bStorageMode = 1;
  g_arrDevices.Add(listed);
  const test::JournalWatch journal;
  FindDriverLibraries(empty);
  FindDriverLibraries(empty + L"\\missing");
  ASSERT_EQ(g_arrDevices.GetSize(), 1);
  EXPECT_EQ(g_arrDevices.GetAt(0).strModel, L"Quorvel KX-310");
  EXPECT_EQ(journal.Added(), "") << "no folder is no failure";
}

// A folder whose listing fails, at its start or part way (the file-system seam fails the search),
// may hide a driver: a journal line names it with the search's error, and the walk goes on.
TEST_F(DriverWalkTest, AFolderThatCannotBeListedIsJournaledAndTheWalkGoesOn) {
  test::TwainFolder twain;
  const std::wstring root = twain.Folder(L"quorvel_unlisted");
  for (const wchar_t* name : {L"A", L"B"}) {
    const std::wstring sub = root + L"\\" + name;
    ::CreateDirectoryW(sub.c_str(), nullptr);
    ASSERT_TRUE(
        test::CopyTestDriver(name == std::wstring(L"A") ? L"kx310_storage" : L"kx410d_storage", sub + L"\\driver.dll"));
  }
  const std::wstring failing = root + L"\\B";
  std::vector<fw_sim::RecordedFileCall> calls;
  {
    fw_sim::ScopedFileFailure record(0, 0);
    FindDriverLibraries(root);
    calls = record.Recorded();
  }
  ASSERT_EQ(g_arrDevices.GetSize(), 2);
  // The number of the search's start in B, and of its first next step.
  std::uint64_t first = 0, next = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (!first && calls[i].call == FileSystemCall::kFindFirst && calls[i].strPath == failing + L"\\*.*")
      first = i + 1;
    else if (first && !next && calls[i].call == FileSystemCall::kFindNext)
      next = i + 1;
  }
  ASSERT_NE(first, 0u);
  ASSERT_NE(next, 0u);
  for (const std::uint64_t failAt : {first, next}) {
    ClearDevices();
    const test::JournalWatch journal;
    {
      fw_sim::ScopedFileFailure inject(failAt, ERROR_ACCESS_DENIED);
      FindDriverLibraries(root);
      EXPECT_TRUE(inject.Injected()) << failAt;
    }
    const std::string line =
        "\tsource=discovery\twhat=list the driver folder \"" + test::Narrow(failing) + "\"\terror=5 ";
    EXPECT_TRUE(journal.HasLineWith({line})) << failAt << journal.Added();
    // A's driver is found either way; B's only when its listing broke off after the library.
    const std::vector<std::wstring> models = test::Models();
    EXPECT_NE(std::find(models.begin(), models.end(), L"Quorvel KX-310"), models.end()) << failAt;
  }
}

// A link in the driver folder leads wherever its maker chose; the walk never follows one (a
// host-made link, fixture folder_links: Wine makes none, but shows a host link to a folder as a
// reparse point; a host link to a file it shows as a plain file, so no test here can use one).
TEST_F(DriverWalkTest, ALinkedFolderIsPassedOver) {
  const std::wstring links = test::EnvironmentValue(L"FW_PEER_DIR") + L"\\links";
  const std::wstring walk = links + L"\\driver-walk", outside = links + L"\\driver-outside";
  const std::wstring linked = test::FolderLinkInside(walk, L"linked", outside);
  ASSERT_FALSE(linked.empty()) << "run the folder_links fixture first";
  ASSERT_TRUE(test::CopyTestDriver(L"kx410d_storage", outside + L"\\planted.dll"));
  const std::wstring plain = walk + L"\\plain";
  ::CreateDirectoryW(plain.c_str(), nullptr);
  ASSERT_TRUE(test::CopyTestDriver(L"kx310_storage", plain + L"\\kx310.dll"));

  FindDriverLibraries(walk);
  std::vector<std::wstring> paths;
  for (const DEVICEINFO& d : g_arrDevices.GetAll()) paths.push_back(d.strDriverPath);
  EXPECT_EQ(paths, std::vector<std::wstring>{plain + L"\\kx310.dll"});
  ::DeleteFileW((outside + L"\\planted.dll").c_str());
  test::RemoveTree(plain);
}

TEST_F(DriverWalkTest, TwoLibrariesOfOneModelGiveTwoEntries) {
  test::TwainFolder twain;
  const std::wstring root = twain.Folder(L"quorvel_twice");
  // File name and model are the same in both folders and only the path differs, so dropping
  // duplicates by either would lose an entry.
  for (const wchar_t* name : {L"A", L"B"}) {
    const std::wstring sub = root + L"\\" + name;
    ::CreateDirectoryW(sub.c_str(), nullptr);
    ASSERT_TRUE(test::CopyTestDriver(L"kx310_storage", sub + L"\\driver.dll"));
  }
  FindDriverLibraries(root);
  EXPECT_EQ(test::Models(), (std::vector<std::wstring>{L"Quorvel KX-310", L"Quorvel KX-310"}));
}

}  // namespace
}  // namespace fw
