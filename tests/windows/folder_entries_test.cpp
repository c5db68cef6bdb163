// The folder enumerator on real folders under Wine, with its search calls failed through the
// file-system layer's seam: a walk cut short says so with the error that cut it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "../sim/file_failure_sim.h"
#include "test_files.h"
#include "win/folder_entries.h"

namespace {

using fw::test::ScratchFolder;
using Names = std::vector<std::wstring>;

Names Walk(const std::wstring& pattern, std::uint32_t& error, std::size_t stopAfter = 100) {
  Names names;
  error = fw::ForEachFolderEntry(pattern, [&](const WIN32_FIND_DATAW& entry) {
    names.emplace_back(entry.cFileName);
    return names.size() < stopAfter;
  });
  return names;
}

TEST(ForEachFolderEntry, WalksEveryEntryButTheDotsAndSaysWhyASearchFindsNothing) {
  ScratchFolder folder(L"entries");
  for (const wchar_t* name : {L"a.txt", L"b.bin", L"c.ico"}) fw::test::WriteText(folder / name, "x");
  folder.MakeSub(L"sub");
  std::uint32_t error = 1;
  EXPECT_EQ(Walk(fw::AllEntriesPattern(folder.Path()), error).size(), 4u);
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(Walk(fw::AllEntriesPattern(folder.Path()), error, 2).size(), 2u) << "the visitor stops it";
  EXPECT_EQ(error, 0u);
  EXPECT_TRUE(Walk(folder / L"*.none", error).empty());
  EXPECT_EQ(error, DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(Walk(folder / L"missing\\*.*", error).empty());
  EXPECT_EQ(error, DWORD(ERROR_PATH_NOT_FOUND));
}

// Each search call failing in turn: the walk reports that call's error, never a shorter folder
// as a whole one.
TEST(ForEachFolderEntry, SearchCutShortReportsItsError) {
  ScratchFolder folder(L"entries-cut");
  for (const wchar_t* name : {L"a.txt", L"b.bin", L"c.ico", L"d.dat"}) fw::test::WriteText(folder / name, "x");
  for (std::uint64_t failAt = 1;; ++failAt) {
    std::uint32_t error = 0;
    Names names;
    bool injected = false;
    {
      fw_sim::ScopedFileFailure failure(failAt, ERROR_ACCESS_DENIED);
      names = Walk(fw::AllEntriesPattern(folder.Path()), error);
      injected = failure.Injected();
    }
    if (!injected) {
      EXPECT_EQ(error, 0u);
      EXPECT_EQ(names.size(), 4u);
      EXPECT_GT(failAt, 4u);
      break;
    }
    EXPECT_EQ(error, DWORD(ERROR_ACCESS_DENIED)) << "call " << failAt;
    // Even the call that would have said "no more" counts: the end was never confirmed.
    EXPECT_LE(names.size(), 4u) << "call " << failAt;
    ASSERT_LT(failAt, 20u);
  }
}

}  // namespace
