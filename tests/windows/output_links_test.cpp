// Outputs whose path the user names (the report of "-report FILE", the builder's updater), where
// that path passes a link: the tool may run elevated, so a link the user planted must never take
// a write, a replacement or a deletion to a file outside the folder the path named. Wine makes no
// link, so the host makes them (make_output_links.py, fixture folder_links); on Windows these
// tests make junctions themselves.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../sim/file_failure_sim.h"
#include "app/inventory_report_file.h"
#include "dialog_driver.h"
#include "folder_link.h"
#include "journal_watch.h"
#include "builder/package_builder.h"
#include "test_files.h"
#include "test_paths.h"
#include "win/file_system_folder_walk.h"

namespace {

using fw::test::Exists;
using fw::test::ListTree;
using fw::test::Narrow;
using fw::test::ReadText;
using fw::test::WriteText;

struct OutputLinks {
  std::wstring outside;  // keep.txt, sub\keep2.txt, pointed.txt
  std::wstring tree;
  std::wstring link;  // tree\link, to outside
};

OutputLinks Links() {
  OutputLinks links;
  const std::wstring root = fw::test::EnvironmentValue(L"FW_PEER_DIR") + L"\\links";
  links.outside = root + L"\\output-outside";
  links.tree = root + L"\\output-tree";
  links.link = fw::test::FolderLinkInside(links.tree, L"link", links.outside);
  return links;
}

bool IsWholeReport(const std::string& text) {
  return text.rfind("{\n  \"tool\": ", 0) == 0 && text.size() > 4 && text.compare(text.size() - 4, 4, "]\n}\n") == 0;
}

// Builds an updater of the sample package, any box the build shows closed at once.
fw::PackageBuildResult BuildUpdater(const std::wstring& output) {
  fw::test::DialogDriver closer([](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDOK, 0); }, 20000);
  fw::PackOptions options;
  options.threads = 1;
  return fw::BuildPackageExecutable(fw::test::FwExePath(), fw::test::SampleDataFolder(), output, options);
}

TEST(OutputLinks, TheWalkToAFolderOpensPlainFoldersOnlyAndNamesTheLinkItMeets) {
  const OutputLinks links = Links();
  ASSERT_TRUE(Exists(links.outside + L"\\keep.txt")) << "run the folder_links fixture first";
  ASSERT_FALSE(links.link.empty());
  const struct {
    const char* name;
    std::wstring path;
    std::uint32_t error;
    std::wstring named;  // in the failure's step
  } cases[] = {
      {"a plain folder", links.tree, 0, L""},
      {"with a final backslash", links.tree + L"\\", 0, L""},
      {"in the \\\\?\\ form", L"\\\\?\\" + links.tree, 0, L""},
      {"a link", links.link, ERROR_REPARSE_TAG_MISMATCH, links.link + L","},
      {"a folder behind a link", links.link + L"\\sub", ERROR_REPARSE_TAG_MISMATCH, links.link + L","},
      {"a missing folder", links.tree + L"\\missing\\below", ERROR_PATH_NOT_FOUND, links.tree + L"\\missing"},
      {"a file", links.outside + L"\\keep.txt", ERROR_DIRECTORY, L"keep.txt"},
      {"a relative path", L"output-tree\\swap", ERROR_INVALID_NAME, L""},
      {"a device path", L"\\\\.\\C:\\", ERROR_INVALID_NAME, L""},
      {"a parent step", links.tree + L"\\swap\\..\\link", ERROR_INVALID_NAME, L""},
  };
  for (const auto& c : cases) {
    fw::FileHandle folder;
    const fw::StepFailure failure =
        fw::OpenFolderWithoutLinks(c.path, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, folder);
    EXPECT_EQ(failure.systemError, c.error) << c.name << ": " << Narrow(failure.strStep);
    EXPECT_EQ(failure.Failed(), c.error != 0) << c.name;
    EXPECT_NE(failure.strStep.find(c.named), std::wstring::npos) << c.name << ": " << Narrow(failure.strStep);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!c.error)
      EXPECT_TRUE(::GetFileInformationByHandle(folder.Get(), &information) &&
                  (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
          << c.name << ": no folder held";
    else
      EXPECT_FALSE(folder) << c.name;
  }
}

// The output through a link to a folder elsewhere, at any depth, or a link in place of the output
// itself: exit code 1 (no output), a journal line that names the link, and nothing outside made,
// replaced or removed.
TEST(OutputLinks, AReportOrUpdaterWhosePathPassesALinkIsRefusedAndNothingOutsideChanges) {
  const OutputLinks links = Links();
  ASSERT_TRUE(Exists(links.outside + L"\\keep.txt")) << "run the folder_links fixture first";
  ASSERT_FALSE(links.link.empty());
  fw::test::ScratchFolder scratch(L"output-links");
  const fw::test::ScopedTempFolder useTemp(scratch.MakeSub(L"temp"));
  const struct {
    const char* name;
    std::wstring below;  // the output's path below the link
  } places[] = {{"the output's folder is the link", L"\\out.bin"},
                {"a folder above it is", L"\\sub\\out.bin"},
                {"the output is the link", L""}};
  for (const bool report : {true, false}) {
    for (const auto& place : places) {
      const std::string run = std::string(report ? "report, " : "updater, ") + place.name;
      const auto before = ListTree(links.outside);
      const fw::test::JournalWatch journal;
      const std::wstring output = links.link + place.below;
      if (report)
        EXPECT_EQ(fw::RunInventoryReport(output), 1) << run;
      else
        EXPECT_FALSE(BuildUpdater(output).bOutputWritten) << run;
      EXPECT_TRUE(ListTree(links.outside) == before) << run << ": the folder outside changed";
      EXPECT_TRUE(journal.HasLineWith({report ? "source=inventory report" : "source=package builder", "what=",
                                       Narrow(links.link), "error=" + std::to_string(ERROR_REPARSE_TAG_MISMATCH)}))
          << run << ": " << journal.Added();
      EXPECT_TRUE(ListTree(scratch / L"temp").empty()) << run;
    }
  }
}

// A replacement replaces the output's name and nothing behind it: a file with another hard link
// keeps its bytes under that name, and a host link to a file (which Wine shows as a plain file,
// so it cannot be refused there) is replaced itself, never what it points to.
TEST(OutputLinks, ReplacingAnOutputReplacesItsNameOnly) {
  const OutputLinks links = Links();
  ASSERT_TRUE(Exists(links.outside + L"\\keep.txt")) << "run the folder_links fixture first";
  fw::test::ScratchFolder scratch(L"output-names");
  const std::wstring kept = scratch.MakeSub(L"elsewhere") + L"\\kept.txt";
  const std::wstring hardLinked = scratch.MakeSub(L"reports") + L"\\report.json";
  ASSERT_TRUE(WriteText(kept, "old"));
  ASSERT_TRUE(::CreateHardLinkW(hardLinked.c_str(), kept.c_str(), nullptr)) << ::GetLastError();
  const struct {
    const char* name;
    std::wstring output, behind;
    std::string behindText;
  } cases[] = {{"a file with another hard link", hardLinked, kept, "old"},
               {"a host link to a file", links.tree + L"\\file-link", links.outside + L"\\pointed.txt", "pointed at"}};
  for (const auto& c : cases) {
    if (ReadText(c.output) != c.behindText) {
      ADD_FAILURE() << c.name << ": not there (the folder_links fixture makes the host link, and a run replaces it)";
      continue;
    }
    EXPECT_EQ(fw::RunInventoryReport(c.output), 0) << c.name;
    EXPECT_TRUE(IsWholeReport(ReadText(c.output))) << c.name;
    EXPECT_EQ(ReadText(c.behind), c.behindText) << c.name << ": the file behind the name changed";
  }
}

// The folder a report is written to swapped for a link to a folder outside while the report is
// written (the folder above it renamed away and one holding the link moved in its place), at the
// moment the temporary file is made, or moved. A file outside named like the temporary file
// stands for any file there: a write, a move or a cleanup by path would reach it. Nothing outside
// may change; the report lands in the folder that was walked, or the run fails.
//
// Wine's server renames a file by the names the two handles were opened by, not by the handles,
// so under Wine a move after the swap reaches the file outside just as a move by path would:
// that case runs on Windows only. Its delete on close does check that the name still leads to
// the file it opened (and leaves ours when it does not).
TEST(OutputLinks, AFolderSwappedForALinkWhileTheReportIsWrittenLeavesEverythingOutsideAsItWas) {
  const OutputLinks links = Links();
  ASSERT_TRUE(Exists(links.outside + L"\\keep.txt")) << "run the folder_links fixture first";
  const std::wstring swap = links.tree + L"\\swap";
  ASSERT_FALSE(fw::test::FolderLinkInside(swap, L"held", links.outside).empty());
  const std::wstring race = links.tree + L"\\race";
  const std::wstring away = links.tree + L"\\race-away";
  const std::wstring report = race + L"\\held\\report.json";
  const struct {
    const char* name;
    bool atTheMove;  // otherwise at the making of the temporary file
    bool moveFails;
    bool byHandlesOnly;  // needs a rename by handle (Windows)
  } cases[] = {{"swapped before the temporary file is made", false, false, false},
               {"swapped before the move", true, false, true},
               {"swapped before a move that fails", true, true, false}};
  for (const auto& c : cases) {
    if (c.byHandlesOnly && fw::test::RunningUnderWine()) {
      std::printf("%s: left out under Wine (its rename goes by name)\n", c.name);
      continue;
    }
    fw::test::RemoveTree(race);
    fw::test::RemoveTree(away);
    ::CreateDirectoryW(race.c_str(), nullptr);
    ::CreateDirectoryW((race + L"\\held").c_str(), nullptr);
    ASSERT_TRUE(WriteText(report, "old report"));
    // Which call makes (or first opens) the temporary file, and which moves it, in a dry run.
    std::uint64_t makeCall = 0;
    std::uint64_t moveCall = 0;
    {
      const fw_sim::ScopedFileFailure record(0, 0);
      ASSERT_EQ(fw::RunInventoryReport(report), 0) << c.name;
      const auto calls = record.Recorded();
      for (std::size_t i = 0; i < calls.size(); ++i) {
        const std::wstring& path = calls[i].strPath;
        const std::wstring name = path.substr(path.rfind(L'\\') + 1);
        if (!makeCall && calls[i].call == fw::FileSystemCall::kOpenFile && name.rfind(L"ZAA", 0) == 0) makeCall = i + 1;
        if (!moveCall && calls[i].call == fw::FileSystemCall::kMoveFile) moveCall = i + 1;
      }
    }
    ASSERT_TRUE(makeCall && moveCall) << c.name;
    ASSERT_TRUE(WriteText(report, "old report"));

    const auto before = ListTree(links.outside);
    std::vector<std::wstring> standIns;
    bool swapped = false;
    const fw::test::JournalWatch journal;
    int exitCode = -1;
    {
      const fw_sim::ScopedFileFailure inject(c.moveFails ? moveCall : 0, ERROR_ACCESS_DENIED);
      const fw_sim::ScopedFileAction attacker(c.atTheMove ? moveCall : makeCall, [&] {
        WIN32_FIND_DATAW entry;
        fw::FindHandle find(::FindFirstFileW((race + L"\\held\\ZAA*.tmp").c_str(), &entry));
        for (bool more = bool(find); more; more = ::FindNextFileW(find.Get(), &entry)) {
          standIns.push_back(links.outside + L"\\" + entry.cFileName);
          WriteText(standIns.back(), "stands for any file");
        }
        // Windows may refuse to rename a folder below which a handle is open: then no swap.
        swapped = ::MoveFileW(race.c_str(), away.c_str()) && ::MoveFileW(swap.c_str(), race.c_str());
      });
      exitCode = fw::RunInventoryReport(report);
      EXPECT_TRUE(attacker.Acted()) << c.name;
    }
    if (swapped) ::MoveFileW(race.c_str(), swap.c_str());  // the link back where the next case finds it
    const std::wstring held = (swapped ? away : race) + L"\\held";

    auto expected = before;
    for (const std::wstring& standIn : standIns)
      expected[standIn.substr(links.outside.size() + 1)] = {'s', 't', 'a', 'n', 'd', 's', ' ', 'f', 'o', 'r',
                                                            ' ', 'a', 'n', 'y', ' ', 'f', 'i', 'l', 'e'};
    EXPECT_TRUE(ListTree(links.outside) == expected) << c.name << ": the folder outside changed";
    EXPECT_TRUE(!c.atTheMove || !standIns.empty()) << c.name << ": no temporary file to stand in for";
    const std::string text = ReadText(held + L"\\report.json");
    if (exitCode == 0) {
      EXPECT_FALSE(c.moveFails) << c.name;
      EXPECT_TRUE(IsWholeReport(text)) << c.name << ": " << text;
    } else {
      EXPECT_EQ(exitCode, 1) << c.name;
      EXPECT_EQ(text, "old report") << c.name;
      EXPECT_TRUE(journal.HasLineWith({"source=inventory report", "what=replacing "})) << c.name << journal.Added();
    }
    // The temporary file went through its handle, so it is nowhere but in the held folder (where
    // Wine, deleting by the name the file was opened by, leaves it once that name leads elsewhere).
    for (const auto& [name, bytes] : ListTree(held))
      if (name != L"report.json") EXPECT_TRUE(swapped && exitCode == 1) << c.name << ": " << Narrow(name) << " left";
    for (const std::wstring& standIn : standIns) ::DeleteFileW(standIn.c_str());
    fw::test::RemoveTree(away);
    if (!swapped) fw::test::RemoveTree(race);
  }
}

}  // namespace
