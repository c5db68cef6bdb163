// The archive layer on real files: packing the sample package, round trips, folder entries,
// refused entry names, archives made by Info-ZIP and other tools.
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

#include "archive_files.h"
#include "dialog_driver.h"
#include "folder_link.h"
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

// The product's packing of `folder` into the file `archive`: empty when it packed, else the step
// that failed.
std::string Packed(const std::wstring& folder, const std::wstring& archive, unsigned threads = 0) {
  return Narrow(fw::test::PackFolderToFile(folder, archive, threads).strStep);
}

// The product's unpacking of the file `archive` through its handle into `destination`, which is
// not made for it.
fw::Unpacking UnpackInto(const std::wstring& archive, const std::wstring& destination) {
  fw::FileHandle file(CreateFileW(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER size{};
  EXPECT_TRUE(file && GetFileSizeEx(file.Get(), &size)) << Narrow(archive);
  return fw::UnzipArchive(file.Get(), 0, std::uint64_t(size.QuadPart), destination);
}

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

TEST(PackFolderInto, PacksTheSamplePackageDepthFirstWithStoredFolderEntries) {
  ScratchFolder scratch(L"zip-sample");
  // With and without a trailing backslash.
  const std::wstring plain = scratch / L"plain.zip";
  const std::wstring slashed = scratch / L"slashed.zip";
  ASSERT_EQ(Packed(fw::test::SampleDataFolder(), plain), "");
  ASSERT_EQ(Packed(fw::test::SampleDataFolder() + L"\\", slashed), "");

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
    fw::test::MakeFolders(PeerFolder() + L"\\fw");
    const std::wstring forPeers = PeerFolder() + L"\\fw\\Data.zip";
    DeleteFileW(forPeers.c_str());
    EXPECT_EQ(Packed(fw::test::SampleDataFolder(), forPeers), "");
  }

  // Unpacked again, the tree is the sample's, byte for byte.
  ASSERT_TRUE(fw::test::UnpacksWhole(plain, scratch / L"unpacked"));
  EXPECT_EQ(ListTree(scratch / L"unpacked\\Data"), ListTree(fw::test::SampleDataFolder()));
}

TEST(PackFolderInto, NonAsciiNamesAndEmptyFoldersComeBack) {
  ScratchFolder scratch(L"zip-names");
  const std::wstring source = scratch / L"Daten";
  ASSERT_TRUE(CreateDirectoryW(source.c_str(), nullptr));
  ASSERT_TRUE(WriteText(source + L"\\\u00e9t\u00e9.txt", "summer"));
  ASSERT_TRUE(CreateDirectoryW((source + L"\\\u65e5\u672c").c_str(), nullptr));
  ASSERT_TRUE(WriteText(source + L"\\\u65e5\u672c\\\u8a9e.txt", ""));
  ASSERT_TRUE(CreateDirectoryW((source + L"\\empty").c_str(), nullptr));

  const std::wstring archive = scratch / L"names.zip";
  ASSERT_EQ(Packed(source, archive), "");
  ASSERT_TRUE(fw::test::UnpacksWhole(archive, scratch / L"back"));
  EXPECT_EQ(ListTree(scratch / L"back\\Daten"), ListTree(source));
  EXPECT_TRUE(Exists(scratch / L"back\\Daten\\empty"));

  // Without the empty folder, for the peers' check of the UTF-8 names.
  if (!PeerFolder().empty()) {
    RemoveDirectoryW((source + L"\\empty").c_str());
    fw::test::MakeFolders(PeerFolder() + L"\\fw");
    const std::wstring forPeers = PeerFolder() + L"\\fw\\names.zip";
    DeleteFileW(forPeers.c_str());
    EXPECT_EQ(Packed(source, forPeers), "");
  }
}

// A folder that is not there (or a file in its place) is a failure that names it, and nothing is
// written into the archive's file.
TEST(PackFolderInto, AFolderThatIsNotThereFailsAndWritesNothing) {
  ScratchFolder scratch(L"zip-results");
  ASSERT_TRUE(WriteText(scratch / L"file.txt", "not a folder"));
  const std::wstring archive = scratch / L"none.zip";
  for (const std::wstring& folder :
       {scratch / L"missing", scratch / L"missing\\below", scratch / L"file.txt", std::wstring()}) {
    SCOPED_TRACE(Narrow(folder));
    fw::FileHandle file(
        CreateFileW(archive.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file);
    const fw::StepFailure failure = fw::PackFolderInto(file, folder);
    EXPECT_EQ(failure.strStep, L"finding " + folder);
    EXPECT_NE(failure.systemError, 0u);
    EXPECT_EQ(GetFileSize(file.Get(), nullptr), 0u);
  }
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

TEST(PackFolderInto, OneTwoAndEightThreadsGiveArchivesWithTheSameEntriesAndBytes) {
  ScratchFolder scratch(L"zip-threads");
  const std::wstring source = scratch / L"Data";
  MakeBlockEdgeTree(source);
  const auto expectedTree = ListTree(source);
  std::vector<std::pair<std::string, int>> firstEntries;
  for (unsigned threads : {1u, 2u, 8u}) {
    SCOPED_TRACE(threads);
    const std::wstring archive = scratch / (L"threads-" + std::to_wstring(threads) + L".zip");
    ASSERT_EQ(Packed(source, archive, threads), "");
    const auto entries = ReadEntries(archive);
    if (firstEntries.empty()) firstEntries = entries;
    EXPECT_EQ(entries, firstEntries);  // same names, order and methods
    const std::wstring back = scratch / (L"back-" + std::to_wstring(threads));
    ASSERT_TRUE(fw::test::UnpacksWhole(archive, back));
    EXPECT_EQ(ListTree(back + L"\\Data"), expectedTree);
    EXPECT_TRUE(Exists(back + L"\\Data\\Sub\\Empty"));
    // For Info-ZIP and Python's zipfile on the host side.
    if (!PeerFolder().empty()) {
      fw::test::MakeFolders(PeerFolder() + L"\\parallel");
      const std::wstring forPeers = PeerFolder() + L"\\parallel\\threads-" + std::to_wstring(threads) + L".zip";
      DeleteFileW(forPeers.c_str());
      EXPECT_EQ(Packed(source, forPeers, threads), "");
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
TEST(PackFolderInto, EveryThreadCountWritesTheSameArchiveAndTheLibraryReadsItBack) {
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
  ASSERT_EQ(Packed(source, ours, 1), "");

  const std::wstring several = scratch / L"several.zip";
  ASSERT_EQ(Packed(source, several, 3), "");
  EXPECT_EQ(fw::test::ReadFileBytes(ours), fw::test::ReadFileBytes(several));
  ASSERT_EQ(ReadEntries(ours).size(), 3u);
  ASSERT_TRUE(fw::test::UnpacksWhole(ours, scratch / L"unpacked"));
  for (const wchar_t* name : {L"a.txt", L"b.bin", L"c.bin"})
    EXPECT_EQ(fw::test::ReadFileBytes(scratch / (std::wstring(L"unpacked\\Data\\") + name)),
              fw::test::ReadFileBytes(source + L"\\" + name))
        << name;
}

// A folder whose name ends in a dot (made from another system) cannot be listed through its
// plain path: its files would be missing from the archive.
TEST(PackFolderInto, ASubfolderThatCannotBeListedFailsThePacking) {
  ScratchFolder scratch(L"zip-unlistable");
  const std::wstring source = scratch / L"Data";
  fw::test::CopyTree(fw::test::SampleDataFolder(), source);
  const std::wstring odd = L"\\\\?\\" + source + L"\\odd.";
  ASSERT_TRUE(CreateDirectoryW(odd.c_str(), nullptr));
  ASSERT_TRUE(WriteText(odd + L"\\inside.txt", "must not go missing"));
  const std::wstring archive = scratch / L"package.zip";
  const fw::StepFailure failure = fw::test::PackFolderToFile(source, archive, 2);
  EXPECT_TRUE(failure.Failed());
  EXPECT_NE(failure.systemError, 0u);
  DeleteFileW((odd + L"\\inside.txt").c_str());
  RemoveDirectoryW(odd.c_str());
}

// A read that fails in the middle of a file (a damaged sector: ERROR_CRC) fails the packing,
// whichever block it hits and however many threads compress.
TEST(PackFolderInto, AReadErrorInTheMiddleOfAFileFailsThePacking) {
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

// A damaged archive is a failed unpacking with no system error (the archive is at fault); a
// destination that is not there, or not a folder, is a failed unpacking too, and nothing is made
// for it.
TEST(UnzipArchive, ADamagedArchiveOrADestinationThatIsNoFolderFailsTheUnpacking) {
  ScratchFolder scratch(L"unzip-results");
  const std::wstring damaged = scratch / L"damaged.zip";
  ASSERT_TRUE(WriteText(damaged, "PK\x03\x04 not really an archive"));
  fw::Unpacking unpacking = UnpackInto(damaged, scratch.Path());
  EXPECT_EQ(unpacking.outcome, fw::UnpackOutcome::kFailed);
  EXPECT_TRUE(unpacking.failure.Failed());
  EXPECT_EQ(unpacking.failure.systemError, 0u);  // the archive was at fault, not the system

  const std::wstring sound = scratch / L"sound.zip";
  WriteRawArchive(sound, {{"d/one.txt", "1"}});
  ASSERT_TRUE(WriteText(scratch / L"file.txt", "x"));
  const struct {
    std::wstring destination;
    std::uint32_t error;
  } refused[] = {
      {scratch / L"missing", ERROR_FILE_NOT_FOUND},
      {scratch / L"a\\b\\c", ERROR_PATH_NOT_FOUND},
      {scratch / L"file.txt", ERROR_DIRECTORY},
      {L"", 0},
  };
  for (const auto& c : refused) {
    unpacking = UnpackInto(sound, c.destination);
    EXPECT_EQ(unpacking.outcome, fw::UnpackOutcome::kFailed) << Narrow(c.destination);
    EXPECT_TRUE(unpacking.failure.Failed()) << Narrow(c.destination);
    EXPECT_EQ(unpacking.failure.systemError, c.error) << Narrow(c.destination);
  }
  EXPECT_FALSE(Exists(scratch / L"missing"));
  EXPECT_FALSE(Exists(scratch / L"a"));

  // The sound archive into a folder that is there.
  ASSERT_TRUE(CreateDirectoryW((scratch / L"made").c_str(), nullptr));
  unpacking = UnpackInto(sound, scratch / L"made");
  EXPECT_EQ(unpacking.outcome, fw::UnpackOutcome::kUnpacked);
  EXPECT_FALSE(unpacking.failure.Failed());
  EXPECT_EQ(fw::test::ReadText(scratch / L"made\\d\\one.txt"), "1");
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
      const fw::Unpacking unpacking = fw::test::UnpackArchiveFile(archive, destination);
      EXPECT_EQ(unpacking.outcome, fw::UnpackOutcome::kFailed) << Narrow(c.name);
      EXPECT_EQ(unpacking.failure.systemError, c.error) << Narrow(c.name);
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
  const fw::Unpacking unpacking = fw::test::UnpackArchiveFile(scratch / L"flipped.zip", scratch / L"flipped");
  EXPECT_EQ(unpacking.outcome, fw::UnpackOutcome::kFailed);
  EXPECT_EQ(unpacking.failure.systemError, 0u);
  EXPECT_TRUE(Exists(scratch / L"flipped\\first.txt"));
  EXPECT_FALSE(Exists(scratch / L"flipped\\last.txt"));

  const std::vector<char> cut(bytes.begin(), bytes.begin() + (at - bytes.begin()) + 2000);
  ASSERT_TRUE(fw::test::WriteFileBytes(scratch / L"cut.zip", cut));
  EXPECT_EQ(fw::test::UnpackArchiveFile(scratch / L"cut.zip", scratch / L"cut").outcome, fw::UnpackOutcome::kFailed);

  // The same archive undamaged unpacks whole.
  EXPECT_TRUE(fw::test::UnpacksWhole(archive, scratch / L"whole"));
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

  // Something was refused; the rest is there.
  EXPECT_EQ(fw::test::UnpackArchiveFile(archive, destination).outcome, fw::UnpackOutcome::kEntriesRefused);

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

  EXPECT_NE(fw::test::UnpackArchiveFile(archive, destination).outcome, fw::UnpackOutcome::kUnpacked);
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
    EXPECT_TRUE(fw::test::UnpacksWhole(infozip + L"\\" + name, scratch.Path())) << Narrow(name);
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
    ASSERT_TRUE(CreateDirectoryW(destination.c_str(), nullptr));
    const fw::Unpacking unpacking =
        fw::UnzipArchive(file.Get(), image, std::uint64_t(size.QuadPart) - image, destination, L"FW.exe");
    const fw::UnpackOutcome outcome = unpacking.outcome;
    const std::string step = Narrow(unpacking.failure.strStep);
    if (row.refusal.empty()) {
      EXPECT_EQ(outcome, fw::UnpackOutcome::kUnpacked) << step;
      EXPECT_EQ(ListTree(destination), ListTree(table + L"\\" + name + L".expected"));
      continue;
    }
    EXPECT_EQ(outcome, fw::UnpackOutcome::kFailed);
    EXPECT_EQ(step.rfind("the entry Data/", 0), 0u) << step;
    EXPECT_NE(step.find(row.refusal), std::string::npos) << step;
    EXPECT_EQ(unpacking.failure.systemError, 0u) << "no system call failed";
    // Only the damaged row's entries were written before its image was found wrong.
    const auto written = ListTree(scratch.Path());
    for (const auto& [path, bytes] : written) EXPECT_EQ(path.rfind(L"ZAA_FW\\", 0), 0u) << Narrow(path);
    if (row.name != "infozip-damaged") EXPECT_EQ(ListTree(destination).size(), 0u);
  }
}

}  // namespace
