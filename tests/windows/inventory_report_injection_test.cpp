// The inventory report with each call of the file-system layer failing in turn, once and from
// there on: every run ends with the whole report in place of the old file, or as a failure with
// the old file untouched, a journal line naming the step, and nothing else left in the folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "../sim/file_failure_sim.h"
#include "app/inventory_report_file.h"
#include "journal_watch.h"
#include "test_files.h"

namespace {

using fw::test::ListTree;
using fw::test::Narrow;
using fw::test::ReadText;

constexpr char kOldReport[] = "old report";

bool IsWholeReport(const std::string& text) {
  return text.rfind("{\n  \"tool\": ", 0) == 0 && text.size() > 4 && text.compare(text.size() - 4, 4, "]\n}\n") == 0;
}

TEST(InventoryReportInjection, EveryFileSystemCallFailingInTurnLeavesTheWholeReportOrTheOldFile) {
  fw::test::ScratchFolder scratch(L"report-inject");
  const std::wstring folder = scratch.MakeSub(L"reports");
  const std::wstring report = folder + L"\\inventory.json";
  ASSERT_FALSE(fw::WriteInventoryReport(report).Failed());
  ASSERT_TRUE(IsWholeReport(ReadText(report))) << ReadText(report);

  for (const auto& mode : {std::pair<std::uint32_t, bool>{ERROR_ACCESS_DENIED, false}, {ERROR_DISK_FULL, true}}) {
    std::uint64_t failAt = 1;
    for (;; ++failAt) {
      ASSERT_LT(failAt, 5000u) << "the runs do not come to an end";
      const std::string run = "call " + std::to_string(failAt) + (mode.second ? " on" : "");
      ASSERT_TRUE(fw::test::WriteText(report, kOldReport));
      const fw::test::JournalWatch journal;
      int exitCode = 0;
      bool injected = false;
      {
        fw_sim::ScopedFileFailure inject(failAt, mode.first, mode.second);
        exitCode = fw::RunInventoryReport(report);
        injected = inject.Injected();
      }
      const std::string text = ReadText(report);
      EXPECT_TRUE(exitCode == 0 || exitCode == 1) << run << ": exit code " << exitCode;
      if (exitCode != 0) {
        EXPECT_TRUE(injected) << run << ": failed without an injected failure";
        EXPECT_EQ(text, kOldReport) << run << ": the old report changed";
        EXPECT_TRUE(journal.HasLineWith({"source=inventory report", "error="})) << run << ": " << journal.Added();
      } else {
        EXPECT_TRUE(IsWholeReport(text)) << run << ": " << text;
      }
      // Only the report; a temporary file that could not be removed has its line.
      for (const auto& [name, bytes] : ListTree(folder)) {
        if (name == L"inventory.json") continue;
        EXPECT_TRUE(mode.second && journal.HasLineWith({"what=removing the temporary file "}))
            << run << ": " << Narrow(name) << " left beside the report";
        ::DeleteFileW((folder + L"\\" + name).c_str());
      }
      if (!injected) break;
    }
    EXPECT_GT(failAt, 5u);
    std::printf("report: %llu file-system calls, each failed %s\n", static_cast<unsigned long long>(failAt - 1),
                mode.second ? "from there on" : "once");
  }
}

}  // namespace
