// The archive layer on real files: packing the sample package, round trips, folder entries,
// refused entry names, archives made by Info-ZIP, and the folder helpers.
#include <gtest/gtest.h>
#include <windows.h>

#include <unzip.h>
#include <zip.h>
// After the two above, which bring the declarations it builds on.
#include <iowin32.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "folder_link.h"
#include "archive/folder_chain.h"
#include "file_call_counts.h"
#include "file_failure_sim.h"
#include "archive/folder_packer.h"
#include "archive/zip_helper.h"
#include "peer_table.h"
#include "raw_archive.h"
#include "test_files.h"
#include "test_paths.h"
#include "win/handles.h"

namespace {

using fw::test::WriteRawArchive;

using fw::test::Exists;
using fw::test::ListTree;
using fw::test::Narrow;
using fw::test::PeerRow;
using fw::test::ReadPeerTable;
using fw::test::ScratchFolder;
using fw::test::WriteText;

std::wstring PeerFolder() { return fw::test::EnvironmentValue(L"FW_PEER_DIR"); }

// Entry names and compression methods as the ZIP library reads them back.
std::vector<std::pair<std::string, int>> ReadEntries(const std::wstring& archive) {
  std::vector<std::pair<std::string, int>> entries;
  zlib_filefunc64_def functions{};
  fill_win32_filefunc64W(&functions);
  unzFile zip = unzOpen2_64(archive.c_str(), &functions);
  if (!zip) return entries;
  for (int result = unzGoToFirstFile(zip); result == UNZ_OK; result = unzGoToNextFile(zip)) {
    unz_file_info64 info{};
    char name[1024] = {};
    unzGetCurrentFileInfo64(zip, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0);
    entries.emplace_back(name, int(info.compression_method));
  }
  unzClose(zip);
  return entries;
}

TEST(ZipFolder, PacksTheSamplePackageDepthFirstWithStoredFolderEntries) {
  ScratchFolder scratch(L"zip-sample");
  // With and without a trailing backslash, into a folder chain that does not exist yet.
  const std::wstring plain = scratch / L"out\\new\\plain.zip";
  const std::wstring slashed = scratch / L"slashed.zip";
  ASSERT_TRUE(fw::ZipFolder(fw::test::SampleDataFolder(), plain));
  ASSERT_TRUE(fw::ZipFolder(fw::test::SampleDataFolder() + L"\\", slashed));

  const std::vector<std::pair<std::string, int>> expected = {
      {"Data/additional.ini", Z_DEFLATED},
      {"Data/FW/", 0},
      {"Data/FW/Quorvel KX-310/", 0},
      {"Data/FW/Quorvel KX-310/exe.ico", Z_DEFLATED},
      {"Data/FW/Quorvel KX-310/QuorvelKX310_FW_V0.40.bin", Z_DEFLATED},
      {"Data/FW/Quorvel KX-310/ver.txt", Z_DEFLATED},
      {"Data/info.ini", Z_DEFLATED},
  };
  EXPECT_EQ(ReadEntries(plain), expected);
  EXPECT_EQ(ReadEntries(slashed), expected);

  // The same archive for the peers (Info-ZIP, Python) to check on the host side.
  if (!PeerFolder().empty()) {
    const std::wstring forPeers = PeerFolder() + L"\\fw\\Data.zip";
    DeleteFileW(forPeers.c_str());
    EXPECT_TRUE(fw::ZipFolder(fw::test::SampleDataFolder(), forPeers));  // makes the folder chain too
  }

  // Unpacked again, the tree is the sample's, byte for byte.
  ASSERT_TRUE(fw::UnzipArchive(plain, scratch / L"unpacked"));
  EXPECT_EQ(ListTree(scratch / L"unpacked\\Data"), ListTree(fw::test::SampleDataFolder()));
}

TEST(ZipFolder, NonAsciiNamesAndEmptyFoldersComeBack) {
  ScratchFolder scratch(L"zip-names");
  const std::wstring source = scratch / L"Daten";
  ASSERT_TRUE(CreateDirectoryW(source.c_str(), nullptr));
  ASSERT_TRUE(WriteText(source + L"\\\u00e9t\u00e9.txt", "summer"));
  ASSERT_TRUE(CreateDirectoryW((source + L"\\\u65e5\u672c").c_str(), nullptr));
  ASSERT_TRUE(WriteText(source + L"\\\u65e5\u672c\\\u8a9e.txt", ""));
  ASSERT_TRUE(CreateDirectoryW((source + L"\\empty").c_str(), nullptr));

  const std::wstring archive = scratch / L"names.zip";
  ASSERT_TRUE(fw::ZipFolder(source, archive));
  ASSERT_TRUE(fw::UnzipArchive(archive, scratch / L"back"));
  EXPECT_EQ(ListTree(scratch / L"back\\Daten"), ListTree(source));
  EXPECT_TRUE(Exists(scratch / L"back\\Daten\\empty"));

  // Without the empty folder, for the peers' check of the UTF-8 names.
  if (!PeerFolder().empty()) {
    RemoveDirectoryW((source + L"\\empty").c_str());
    const std::wstring forPeers = PeerFolder() + L"\\fw\\names.zip";
    DeleteFileW(forPeers.c_str());
    EXPECT_TRUE(fw::ZipFolder(source, forPeers));
  }
}

TEST(ZipFolder, ResultIsWhetherTheArchiveFileExists) {
  ScratchFolder scratch(L"zip-results");
  const std::wstring archive = scratch / L"none.zip";
  EXPECT_FALSE(fw::ZipFolder(scratch / L"missing", archive));
  EXPECT_FALSE(Exists(archive));
  EXPECT_FALSE(fw::ZipFolder(L"", archive));
  // An archive of that name that was there already makes the result true.
  ASSERT_TRUE(WriteText(archive, "old"));
  EXPECT_TRUE(fw::ZipFolder(scratch / L"missing", archive));
}

// Files around the deflate block size (128 KiB), empty and one-byte files, incompressible data,
// text whose repeats cross block boundaries, nested and empty folders.
void MakeBlockEdgeTree(const std::wstring& root) {
  constexpr std::size_t kBlock = 128 * 1024;
  std::mt19937 rng(20);
  auto randomBytes = [&](std::size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(rng());
    return bytes;
  };
  const std::string phrase = randomBytes(20000);
  auto text = [&](std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = "etaoinshrdlucmfw"[phrase[i % phrase.size()] & 15];
    return bytes;
  };
  ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
  ASSERT_TRUE(WriteText(root + L"\\empty.bin", ""));
  ASSERT_TRUE(WriteText(root + L"\\one.bin", "x"));
  ASSERT_TRUE(WriteText(root + L"\\block.txt", text(kBlock)));
  ASSERT_TRUE(WriteText(root + L"\\block-and-one.txt", text(kBlock + 1)));
  ASSERT_TRUE(WriteText(root + L"\\random.bin", randomBytes(3 * kBlock + 77)));
  ASSERT_TRUE(CreateDirectoryW((root + L"\\Sub").c_str(), nullptr));
  ASSERT_TRUE(WriteText(root + L"\\Sub\\long.txt", text(21 * kBlock + 5)));
  ASSERT_TRUE(CreateDirectoryW((root + L"\\Sub\\Empty").c_str(), nullptr));
  ASSERT_TRUE(WriteText(root + L"\\Sub\\small.txt", text(1000)));
}

TEST(ZipFolder, OneTwoAndEightThreadsGiveArchivesWithTheSameEntriesAndBytes) {
  ScratchFolder scratch(L"zip-threads");
  const std::wstring source = scratch / L"Data";
  MakeBlockEdgeTree(source);
  const auto expectedTree = ListTree(source);
  std::vector<std::pair<std::string, int>> firstEntries;
  for (unsigned threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(threads);
    const std::wstring archive = scratch / (L"threads-" + std::to_wstring(threads) + L".zip");
    ASSERT_TRUE(fw::ZipFolder(source, archive, threads));
    const auto entries = ReadEntries(archive);
    if (firstEntries.empty()) firstEntries = entries;
    EXPECT_EQ(entries, firstEntries);  // same names, order and methods
    const std::wstring back = scratch / (L"back-" + std::to_wstring(threads));
    ASSERT_TRUE(fw::UnzipArchive(archive, back));
    EXPECT_EQ(ListTree(back + L"\\Data"), expectedTree);
    EXPECT_TRUE(Exists(back + L"\\Data\\Sub\\Empty"));
    // For Info-ZIP and Python's zipfile on the host side.
    if (!PeerFolder().empty()) {
      const std::wstring forPeers = PeerFolder() + L"\\parallel\\threads-" + std::to_wstring(threads) + L".zip";
      DeleteFileW(forPeers.c_str());
      EXPECT_TRUE(fw::ZipFolder(source, forPeers, threads));
    }
  }
  EXPECT_EQ(firstEntries.size(), 9u);
  if (!PeerFolder().empty()) {
    fw::test::RemoveTree(PeerFolder() + L"\\parallel\\tree");
    CreateDirectoryW((PeerFolder() + L"\\parallel\\tree").c_str(), nullptr);
    fw::test::CopyTree(source, PeerFolder() + L"\\parallel\\tree\\Data");
  }
}

// Every thread count gives byte for byte the same archive (the same blocks, compressed the same
// way), and the library's own reading gives back every file.
TEST(ZipFolder, EveryThreadCountWritesTheSameArchiveAndTheLibraryReadsItBack) {
  ScratchFolder scratch(L"zip-one-thread");
  const std::wstring source = scratch / L"Data";
  ASSERT_TRUE(CreateDirectoryW(source.c_str(), nullptr));
  std::string text;
  for (int i = 0; text.size() < 600000; ++i) text += "Model" + std::to_string(i * 7919 % 1000) + "=Quorvel\r\n";
  std::mt19937 rng(4);
  std::string binary(300000, '\0');
  for (char& c : binary) c = char(rng() % 7);
  ASSERT_TRUE(WriteText(source + L"\\a.txt", text));
  ASSERT_TRUE(WriteText(source + L"\\b.bin", binary));
  ASSERT_TRUE(WriteText(source + L"\\c.bin", ""));
  const std::wstring ours = scratch / L"ours.zip";
  ASSERT_TRUE(fw::ZipFolder(source, ours, 1));

  const std::wstring several = scratch / L"several.zip";
  ASSERT_TRUE(fw::ZipFolder(source, several, 3));
  EXPECT_EQ(fw::test::ReadFileBytes(ours), fw::test::ReadFileBytes(several));
  ASSERT_EQ(ReadEntries(ours).size(), 3u);
  fw::CZipHelper helper;
  ASSERT_TRUE(helper.Unpack(ours, scratch / L"unpacked"));
  for (const wchar_t* name : {L"a.txt", L"b.bin", L"c.bin"})
    EXPECT_EQ(fw::test::ReadFileBytes(scratch / (std::wstring(L"unpacked\\Data\\") + name)),
              fw::test::ReadFileBytes(source + L"\\" + name))
        << name;
}

// A folder whose name ends in a dot (made from another system) cannot be listed through its
// plain path: its files would be missing from the archive.
TEST(ZipFolder, ASubfolderThatCannotBeListedFailsThePacking) {
  ScratchFolder scratch(L"zip-unlistable");
  const std::wstring source = scratch / L"Data";
  fw::test::CopyTree(fw::test::SampleDataFolder(), source);
  const std::wstring odd = L"\\\\?\\" + source + L"\\odd.";
  ASSERT_TRUE(CreateDirectoryW(odd.c_str(), nullptr));
  ASSERT_TRUE(WriteText(odd + L"\\inside.txt", "must not go missing"));
  const std::wstring archive = scratch / L"package.zip";
  fw::CZipHelper helper;
  EXPECT_FALSE(helper.Pack(source, archive, 2));
  EXPECT_NE(helper.GetLastSystemError(), 0u);
  EXPECT_FALSE(Exists(archive));
  DeleteFileW((odd + L"\\inside.txt").c_str());
  RemoveDirectoryW(odd.c_str());
}

// A read that fails in the middle of a file (a damaged sector: ERROR_CRC) fails the packing,
// whichever block it hits and however many threads compress.
TEST(ZipFolder, AReadErrorInTheMiddleOfAFileFailsThePacking) {
  ScratchFolder scratch(L"zip-read-error");
  const std::wstring source = scratch / L"Data";
  MakeBlockEdgeTree(source);
  for (unsigned threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(threads);
    fw::PackOptions options;
    options.threads = threads;
    auto pack = [&] {
      fw::FileHandle archive(CreateFileW((scratch / L"package.zip").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                         CREATE_ALWAYS, 0, nullptr));
      return fw::PackFolderInto(archive, source, options);
    };
    const std::uint64_t tenthBlock = fw::test::ReadCallOf(L"\\Sub\\long.txt", 10, pack);
    ASSERT_NE(tenthBlock, 0u);
    fw::StepFailure failure;
    {
      const fw_sim::ScopedFileFailure damaged(tenthBlock, ERROR_CRC);
      failure = pack();
      EXPECT_TRUE(damaged.Injected());
    }
    EXPECT_EQ(failure.systemError, DWORD(ERROR_CRC));
    EXPECT_EQ(failure.strStep, L"reading " + source + L"\\Sub\\long.txt");
    EXPECT_FALSE(pack().Failed());
  }
}

TEST(UnzipArchive, ResultIsWhetherTheUnpackingSucceededIntoTheDestination) {
  ScratchFolder scratch(L"unzip-results");
  const std::wstring damaged = scratch / L"damaged.zip";
  ASSERT_TRUE(WriteText(damaged, "PK\x03\x04 not really an archive"));
  // A damaged archive is a failed unpacking, whether the folder was there or made for it.
  std::uint32_t error = 1;
  EXPECT_FALSE(fw::UnzipArchive(damaged, scratch.Path(), &error));
  EXPECT_EQ(error, 0u);  // the archive was at fault, not the system
  EXPECT_FALSE(fw::UnzipArchive(damaged, scratch / L"a\\b\\c"));
  EXPECT_TRUE(Exists(scratch / L"a\\b\\c"));
  EXPECT_FALSE(fw::UnzipArchive(scratch / L"missing.zip", scratch / L"x"));
  EXPECT_FALSE(Exists(scratch / L"x"));
  EXPECT_FALSE(fw::UnzipArchive(damaged, L""));

  fw::CZipHelper helper;
  EXPECT_FALSE(helper.Unpack(damaged, scratch.Path()));
  EXPECT_EQ(helper.UnpackEntries(damaged, scratch.Path()), fw::UnpackOutcome::kFailed);

  // A sound archive into a folder made for it.
  const std::wstring sound = scratch / L"sound.zip";
  WriteRawArchive(sound, {{"d/one.txt", "1"}});
  error = 1;
  EXPECT_TRUE(fw::UnzipArchive(sound, scratch / L"made\\here", &error));
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(fw::test::ReadText(scratch / L"made\\here\\d\\one.txt"), "1");
}

// An entry that cannot be written ends the unpacking as a failure with the system's reason; the
// entries before it stay, none after it is written. (A read-only file is no obstacle where Wine
// runs as root, so the blocked file is held open or is a folder.)
TEST(UnzipArchive, AnEntryThatCannotBeWrittenFailsTheUnpacking) {
  struct Case {
    const wchar_t* name;
    std::function<fw::FileHandle(const std::wstring& blocked)> block;  // keeps the way blocked while alive
    std::uint32_t error;
  };
  const Case cases[] = {
      {L"file held open without sharing",
       [](const std::wstring& blocked) {
         WriteText(blocked, "keep");
         return fw::FileHandle(CreateFileW(blocked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
       },
       ERROR_SHARING_VIOLATION},
      {L"folder where the file goes",
       [](const std::wstring& blocked) {
         CreateDirectoryW(blocked.c_str(), nullptr);
         return fw::FileHandle();
       },
       ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    ScratchFolder scratch(std::wstring(L"unzip-blocked-") + c.name);
    const std::wstring archive = scratch / L"a.zip";
    WriteRawArchive(archive, {{"first.txt", "1"}, {"sub/blocked.txt", "2"}, {"last.txt", "3"}});
    const std::wstring destination = scratch / L"out";
    ASSERT_TRUE(CreateDirectoryW(destination.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((destination + L"\\sub").c_str(), nullptr));
    const std::wstring blocked = destination + L"\\sub\\blocked.txt";
    {
      const fw::FileHandle holder = c.block(blocked);
      std::uint32_t error = 0;
      EXPECT_FALSE(fw::UnzipArchive(archive, destination, &error)) << Narrow(c.name);
      EXPECT_EQ(error, c.error) << Narrow(c.name);
      fw::CZipHelper helper;
      EXPECT_EQ(helper.UnpackEntries(archive, destination), fw::UnpackOutcome::kFailed) << Narrow(c.name);
      EXPECT_EQ(helper.GetLastSystemError(), c.error) << Narrow(c.name);
    }
    EXPECT_EQ(fw::test::ReadText(destination + L"\\first.txt"), "1") << Narrow(c.name);
    EXPECT_FALSE(Exists(destination + L"\\last.txt")) << Narrow(c.name);
  }
}

// Damage inside an entry (its data no longer matches its checksum) and an archive cut short
// (its directory gone) are failed unpackings.
TEST(UnzipArchive, ADamagedArchiveFailsTheUnpacking) {
  ScratchFolder scratch(L"unzip-damaged");
  const std::string payload(4096, 'q');
  const std::wstring archive = scratch / L"stored.zip";
  WriteRawArchive(archive, {{"first.txt", "1"}, {"payload.bin", payload}, {"last.txt", "3"}}, 0);
  std::vector<char> bytes = fw::test::ReadFileBytes(archive);
  const auto at = std::search(bytes.begin(), bytes.end(), payload.begin(), payload.end());
  ASSERT_NE(at, bytes.end());

  std::vector<char> flipped = bytes;
  flipped[std::size_t(at - bytes.begin()) + 100] = 'x';
  ASSERT_TRUE(fw::test::WriteFileBytes(scratch / L"flipped.zip", flipped));
  fw::CZipHelper helper;
  EXPECT_EQ(helper.UnpackEntries(scratch / L"flipped.zip", scratch / L"flipped"), fw::UnpackOutcome::kFailed);
  EXPECT_EQ(helper.GetLastSystemError(), 0u);
  EXPECT_TRUE(Exists(scratch / L"flipped\\first.txt"));
  EXPECT_FALSE(Exists(scratch / L"flipped\\last.txt"));
  EXPECT_FALSE(fw::UnzipArchive(scratch / L"flipped.zip", scratch / L"flipped"));

  const std::vector<char> cut(bytes.begin(), bytes.begin() + (at - bytes.begin()) + 2000);
  ASSERT_TRUE(fw::test::WriteFileBytes(scratch / L"cut.zip", cut));
  EXPECT_EQ(helper.UnpackEntries(scratch / L"cut.zip", scratch / L"cut"), fw::UnpackOutcome::kFailed);
  EXPECT_FALSE(fw::UnzipArchive(scratch / L"cut.zip", scratch / L"cut"));

  // The same archive undamaged unpacks whole.
  EXPECT_EQ(helper.UnpackEntries(archive, scratch / L"whole"), fw::UnpackOutcome::kUnpacked);
  EXPECT_EQ(fw::test::ReadText(scratch / L"whole\\payload.bin"), payload);
}

TEST(UnzipArchive, EntriesThatWouldLeaveTheDestinationAreRefused) {
  ScratchFolder scratch(L"unzip-unsafe");
  const std::wstring destination = scratch / L"a\\b\\dest";
  const std::wstring archive = scratch / L"unsafe.zip";
  // "C:\x" and "\x" would land in the roots of drive C: and of the current drive.
  ASSERT_FALSE(Exists(L"C:\\fw-unsafe-x")) << "left over from an earlier run";
  ASSERT_FALSE(Exists(L"\\fw-unsafe-x")) << "left over from an earlier run";
  WriteRawArchive(archive, {{"ok.txt", "inside"},
                            {"../fw-unsafe-x", "1"},
                            {"..\\fw-unsafe-x", "2"},
                            {"C:\\fw-unsafe-x", "3"},
                            {"\\fw-unsafe-x", "4"},
                            {"a/../../fw-unsafe-x", "5"},
                            {"../../fw-unsafe-x", "6"},
                            {"C:fw-unsafe-x", "7"},
                            {"/fw-unsafe-x", "8"},
                            {"ok2.txt:stream", "9"},
                            {"sub/NUL", "10"},
                            {"sub/ok3.txt", "after"}});

  fw::CZipHelper helper;
  EXPECT_FALSE(helper.Unpack(archive, destination));  // something was refused
  EXPECT_EQ(helper.UnpackEntries(archive, destination), fw::UnpackOutcome::kEntriesRefused);
  EXPECT_TRUE(fw::UnzipArchive(archive, destination));

  // Only the safe entries are there, and nothing was written anywhere above the destination.
  const std::map<std::wstring, std::vector<char>> expected = {
      {L"ok.txt", {'i', 'n', 's', 'i', 'd', 'e'}}, {L"sub\\", {}}, {L"sub\\ok3.txt", {'a', 'f', 't', 'e', 'r'}}};
  EXPECT_EQ(ListTree(destination), expected);
  for (const std::wstring& above :
       {scratch / L"a\\b\\fw-unsafe-x", scratch / L"a\\fw-unsafe-x", scratch / L"fw-unsafe-x",
        std::wstring(L"C:\\fw-unsafe-x"), std::wstring(L"\\fw-unsafe-x")})
    EXPECT_FALSE(Exists(above)) << Narrow(above);
  const auto all = ListTree(scratch.Path());
  for (const auto& [path, bytes] : all)
    EXPECT_TRUE(path == L"unsafe.zip" || path.rfind(L"a\\", 0) == 0) << Narrow(path);
  DeleteFileW(L"C:\\fw-unsafe-x");
  DeleteFileW(L"\\fw-unsafe-x");
}

// A link already in the destination (Wine cannot make one: make_folder_links.py does, on the
// host; on Windows junctions are made here) must not lead an entry out of it.
TEST(UnzipArchive, NeverWritesThroughALinkInTheDestination) {
  const std::wstring root = PeerFolder() + L"\\links";
  const std::wstring outside = root + L"\\outside";
  const std::wstring emptyOutside = root + L"\\outside-empty";
  const std::wstring destination = root + L"\\ZAA_FW";
  ASSERT_TRUE(Exists(outside + L"\\keep.txt")) << "run the folder_links fixture first";
  CreateDirectoryW(destination.c_str(), nullptr);
  ASSERT_FALSE(fw::test::FolderLinkInside(destination, L"link", outside).empty());
  ASSERT_FALSE(fw::test::FolderLinkInside(destination, L"empty-link", emptyOutside).empty());
  ScratchFolder scratch(L"unzip-links");
  const std::wstring archive = scratch / L"links.zip";
  WriteRawArchive(archive, {{"own.txt", "ours"},
                            {"link/new.txt", "out"},
                            {"link/keep.txt", "overwritten"},
                            {"empty-link/sub/x.txt", "out"},
                            {"empty-link/", ""}});

  fw::CZipHelper helper;
  EXPECT_FALSE(helper.Unpack(archive, destination));
  EXPECT_TRUE(Exists(destination + L"\\own.txt"));
  EXPECT_FALSE(Exists(outside + L"\\new.txt"));
  EXPECT_EQ(fw::test::ReadFileBytes(outside + L"\\keep.txt"),
            (std::vector<char>{'n', 'o', 't', ' ', 'o', 'u', 'r', 's'}));
  EXPECT_FALSE(Exists(emptyOutside + L"\\sub"));
  DeleteFileW((destination + L"\\own.txt").c_str());
}

TEST(UnzipArchive, UnpacksArchivesMadeByInfoZip) {
  if (PeerFolder().empty()) GTEST_SKIP() << "FW_PEER_DIR is not set (CTest sets it)";
  const std::wstring infozip = PeerFolder() + L"\\infozip";
  const auto source = ListTree(infozip + L"\\tree");
  ASSERT_TRUE(source.count(L"Data\\empty\\")) << "run the zip_peers_infozip_archives fixture first";
  for (const wchar_t* name : {L"stored.zip", L"streamed.zip", L"deflated.zip"}) {
    ScratchFolder scratch(std::wstring(L"infozip-") + name);
    fw::CZipHelper helper;
    EXPECT_TRUE(helper.Unpack(infozip + L"\\" + name, scratch.Path())) << Narrow(name);
    EXPECT_EQ(ListTree(scratch.Path()), source) << Narrow(name);
  }
}

// Each archive of Info-ZIP, 7-Zip, bsdtar and Python's zipfile, behind the program image as a
// shipped updater carries it, read through the updater's handle as the self-extraction reads
// it: unpacked byte for byte as Info-ZIP unpacks it, or refused whole with its reason in words
// and nothing of it written (a damaged entry leaves what it wrote inside the destination).
TEST(UnzipArchive, ArchivesOfOtherToolsUnpackAsInfoZipUnpacksThemOrAreRefusedWithTheirReason) {
  if (PeerFolder().empty()) GTEST_SKIP() << "FW_PEER_DIR is not set (CTest sets it)";
  const std::wstring table = PeerFolder() + L"\\table";
  const std::vector<PeerRow> rows = ReadPeerTable(table);
  ASSERT_EQ(rows.size(), 18u) << "run the zip_peers_table fixture first";
  const std::uint64_t image = fw::test::ReadFileBytes(fw::test::FwExePath()).size();
  ASSERT_GT(image, 0u);
  for (const PeerRow& row : rows) {
    SCOPED_TRACE(row.name);
    const std::wstring name(row.name.begin(), row.name.end());  // ASCII
    const std::wstring updater = table + L"\\" + name + L".FW.exe";
    fw::FileHandle file(
        CreateFileW(updater.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(file.Get(), &size));
    ScratchFolder scratch(L"peer-" + name);
    const std::wstring destination = scratch / L"ZAA_FW";
    fw::CZipHelper helper;
    const fw::UnpackOutcome outcome =
        helper.UnpackEntries(file.Get(), image, std::uint64_t(size.QuadPart) - image, destination, L"FW.exe");
    const std::string step = Narrow(helper.GetLastFailure().strStep);
    if (row.refusal.empty()) {
      EXPECT_EQ(outcome, fw::UnpackOutcome::kUnpacked) << step;
      EXPECT_EQ(ListTree(destination), ListTree(table + L"\\" + name + L".expected"));
      continue;
    }
    EXPECT_EQ(outcome, fw::UnpackOutcome::kFailed);
    EXPECT_EQ(step.rfind("the entry Data/", 0), 0u) << step;
    EXPECT_NE(step.find(row.refusal), std::string::npos) << step;
    EXPECT_EQ(helper.GetLastSystemError(), 0u) << "no system call failed";
    // Only the damaged row's entries were written before its image was found wrong.
    const auto written = ListTree(scratch.Path());
    for (const auto& [path, bytes] : written) EXPECT_EQ(path.rfind(L"ZAA_FW\\", 0), 0u) << Narrow(path);
    if (row.name != "infozip-damaged") EXPECT_EQ(ListTree(destination).size(), 0u);
  }
}

TEST(FolderHelpers, FolderExistsAndCreateFolderChain) {
  ScratchFolder scratch(L"folders");
  ASSERT_TRUE(WriteText(scratch / L"file.txt", "x"));
  EXPECT_TRUE(fw::FolderExists(scratch.Path()));
  EXPECT_TRUE(fw::FolderExists(scratch.Path() + L"\\"));
  EXPECT_FALSE(fw::FolderExists(scratch / L"file.txt"));
  EXPECT_FALSE(fw::FolderExists(scratch / L"missing"));

  // Every prefix is created; the result is that of the last folder.
  EXPECT_TRUE(fw::CreateFolderChain(scratch / L"x\\y\\z"));
  EXPECT_TRUE(fw::FolderExists(scratch / L"x\\y\\z"));
  EXPECT_TRUE(fw::CreateFolderChain(scratch / L"x\\y\\w\\"));
  EXPECT_FALSE(fw::CreateFolderChain(scratch / L"x\\y"));  // there already
}

}  // namespace
