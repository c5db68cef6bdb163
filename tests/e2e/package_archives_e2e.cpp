// Shipped updaters whose package another tool wrote (zip_peers.py make-table: FW_sim.exe followed
// by the archive), started with "-quiet" against a simulated scanner, on both of the firmware's
// paths: a scanner in storage mode receives the package's image byte for byte over SCSI, a
// scanner behind its driver library receives its model's files on its storage card byte for byte;
// or, when the package holds an entry the tool cannot decode and check (BZip2, Deflate64, LZMA,
// encrypted, a symbolic link, an image whose CRC-32 is wrong), nothing at all, the run ends with 1
// and the journal names the entry. A watcher lists the windows of each run's process tree; any
// window fails the test.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "../windows/journal_watch.h"
#include "../windows/peer_table.h"
#include "../windows/test_files.h"
#include "process.h"
#include "simulated_scanners.h"
#include "unattended_run.h"
#include "window_watcher.h"

namespace {

constexpr DWORD kRunTimeoutMs = 300000;  // watchdog of one run (seconds natively; minutes emulated)
// The driver model's folder in the table's package (zip_peers.py's DRIVER_MODEL_FOLDER): the
// files of a scanner that tests/sim's bracket_model driver names.
constexpr wchar_t kDriverModelFolder[] = L"Data\\FW\\Quorvel KX-310 (B)";

using fw::test::ReadFileBytes;
using fw_e2e::SimulatedScanners;
using CardContents = std::map<std::wstring, std::vector<char>>;

std::string Narrow(const std::wstring& text) { return SimulatedScanners::Narrow(text); }
std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::wstring PeerTable() { return fw_e2e::PathFromEnvironment(L"FW_PEER_TABLE"); }

DWORD RunWithoutWindows(const std::vector<std::wstring>& commandLine) {
  return fw_e2e::RunWithoutWindows(commandLine, kRunTimeoutMs);
}

// The row's updater run with "-quiet" from the run's folder, unpacking into a temporary folder of
// its own; its exit code.
DWORD RunRowUpdater(const SimulatedScanners& run, const std::string& row) {
  run.ApplyScenario();
  const std::wstring updater = run.Folder() + L"\\Updater.exe";
  if (!::CopyFileW((PeerTable() + L"\\" + Widen(row) + L".FW_sim.exe").c_str(), updater.c_str(), FALSE)) {
    ADD_FAILURE() << "no updater for the row; run the e2e_package_archives_prepare fixture first";
    return ~0u;
  }
  const std::wstring temp = run.Folder() + L"\\temp";
  ::CreateDirectoryW(temp.c_str(), nullptr);
  const fw::test::ScopedTempFolder useTemp(temp);
  return RunWithoutWindows({updater, L"-quiet"});
}

// The refusal's journal line: the updater's extraction, the entry by its name and why.
void ExpectRefusalJournaled(const fw::test::JournalWatch& journal, const std::string& refusal) {
  EXPECT_TRUE(journal.HasLineWith({"\tfailure\tsource=self-extract\twhat=", "the entry Data/", refusal}))
      << journal.Added();
}

// The table's rows that both paths run: each refused one (seven), and two accepted ones (offsets
// adjusted by zip -A; 7-Zip's Deflate).
std::vector<fw::test::PeerRow> RowsToRun() {
  std::vector<fw::test::PeerRow> rows;
  for (const fw::test::PeerRow& row : fw::test::ReadPeerTable(PeerTable()))
    if (!row.refusal.empty() || row.name == "infozip-adjusted" || row.name == "7zip-deflate") rows.push_back(row);
  return rows;
}

TEST(PackageArchives, TheScannerReceivesThePackagesImageOrNothing) {
  ASSERT_FALSE(PeerTable().empty()) << "FW_PEER_TABLE is not set (CTest sets it)";
  const std::vector<char> image = ReadFileBytes(PeerTable() + L"\\tree\\Data\\FW\\" + fw_e2e::kSimulatedModel + L"\\" +
                                                fw_e2e::kSimulatedImageName);
  ASSERT_FALSE(image.empty()) << "run the e2e_package_archives_prepare fixture first";
  const std::vector<fw::test::PeerRow> rows = RowsToRun();
  ASSERT_EQ(rows.size(), 9u);
  for (const auto& [name, refusal] : rows) {
    SCOPED_TRACE(name);
    SimulatedScanners run(L"archives", Widen(name));
    run.AddStorageScanner();
    const fw::test::JournalWatch journal;

    EXPECT_EQ(RunRowUpdater(run, name), refusal.empty() ? 0u : 1u);
    if (refusal.empty()) {
      std::vector<char> received = ReadFileBytes(run.ReceivedImagePath());
      ASSERT_GE(received.size(), image.size());
      received.resize(image.size());  // the last block is padded
      EXPECT_TRUE(received == image) << "the scanner did not receive the package's image byte for byte";
    } else {
      EXPECT_FALSE(fw::test::Exists(run.ReceivedImagePath())) << "the scanner received an image";
      EXPECT_EQ(run.Requests(), "") << "something was sent to the scanner";
      ExpectRefusalJournaled(journal, refusal);
    }
  }
}

// A scanner behind its driver, found by the driver's model alone (its card's drive matches no
// model of the package's list, so no storage path competes), whose card already holds older
// copies of the model's files and a file of its owner's. Refused: the driver is never called and
// the card is as it was, although the model's own entries are sound (the refused entry lies in
// another model's folder, and zip writes this one's first). Accepted: the model's files (all but
// ver.txt) replace or join the card's, byte for byte, and nothing else on the card changes.
TEST(PackageArchives, TheCardReceivesThePackagesFilesOrNothing) {
  ASSERT_FALSE(PeerTable().empty()) << "FW_PEER_TABLE is not set (CTest sets it)";
  const std::wstring modelFolder = PeerTable() + L"\\tree\\" + kDriverModelFolder;
  CardContents package;
  for (const auto& [path, bytes] : fw::test::ListTree(modelFolder))
    if (path != L"ver.txt") package[path] = bytes;
  ASSERT_EQ(package.size(), 2u) << "run the e2e_package_archives_prepare fixture first";
  const std::vector<fw::test::PeerRow> rows = RowsToRun();
  ASSERT_EQ(rows.size(), 9u);
  for (const fw::test::PeerRow& row : rows) {
    SCOPED_TRACE(row.name);
    SimulatedScanners run(L"archives-card", Widen("card-" + row.name));
    run.AddDriverScanner("", "", fw_e2e::kBracketModelDriver);
    // Older copies of the model's files (the removal at the end takes them, as files of this run).
    for (const auto& [name, bytes] : package)
      ASSERT_TRUE(fw::test::WriteText(L"C:\\" + name, "an older copy of " + Narrow(name)));
    ASSERT_TRUE(fw::test::WriteText(L"C:\\owner's notes.txt", "kept"));
    const CardContents before = run.CardContents();
    const fw::test::JournalWatch journal;

    const DWORD exitCode = RunRowUpdater(run, row.name);
    CardContents expected = before;
    if (row.refusal.empty()) {
      EXPECT_EQ(exitCode, 3u) << journal.Added();
      EXPECT_TRUE(run.PrepareUpdateSent()) << run.DriverCalls();
      for (const auto& [name, bytes] : package) expected[name] = bytes;
    } else {
      EXPECT_EQ(exitCode, 1u);
      EXPECT_EQ(run.DriverCalls(), "") << "the driver was called";
      ExpectRefusalJournaled(journal, row.refusal);
    }
    const CardContents after = run.CardContents();
    for (const auto& [name, bytes] : expected) {
      const auto found = after.find(name);
      EXPECT_TRUE(found != after.end() && found->second == bytes)
          << Narrow(name) << " is not on the card as it should be ("
          << (row.refusal.empty() ? "the package's" : "as before") << ")";
    }
    for (const auto& [name, bytes] : after) EXPECT_TRUE(expected.count(name)) << Narrow(name) << " came onto the card";
  }
}

}  // namespace
