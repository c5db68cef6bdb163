// The package builder in-process on real files: FW.exe joined with the packed sample package,
// from and to paths with characters a command line would take apart; the model's icon; the
// refusals, and the packing failures FW.exe -zip shows its "Zip File Failed!" box for (the builder
// itself shows no window).
#include "builder/package_builder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "dialog_driver.h"
#include "file_call_counts.h"
#include "file_failure_sim.h"
#include "folder_link.h"
#include "journal_watch.h"
#include "pe/certificate_table.h"
#include "pe/appended_package.h"
#include "program_layout_of.h"
#include "builder/updater_image.h"
#include "../native/icon_bytes.h"
#include "archive_files.h"
#include "scoped_variable.h"
#include "test_files.h"
#include "test_paths.h"

namespace {

using fw::test::CopyTree;
using fw::test::Exists;
using fw::test::ListTree;
using fw::test::Narrow;
using fw::test::ReadFileBytes;
using fw::test::ScratchFolder;
using fw::test::WriteFileBytes;
using Chars = std::vector<char>;

// The program part and the package part of a built updater; the package unpacked.
struct BuiltUpdater {
  Chars program;
  std::map<std::wstring, Chars> package;
};
BuiltUpdater TakeApart(const std::wstring& updater, const std::wstring& scratch) {
  BuiltUpdater parts;
  const Chars bytes = ReadFileBytes(updater);
  const std::uint32_t image = fw::test::ImageSizeOf(updater);
  if (image == 0 || image > bytes.size()) return parts;
  parts.program.assign(bytes.begin(), bytes.begin() + image);
  const std::wstring archive = scratch + L"\\package.zip";
  WriteFileBytes(archive, Chars(bytes.begin() + image, bytes.end()));
  if (fw::test::UnpacksWhole(archive, scratch + L"\\unpacked")) parts.package = ListTree(scratch + L"\\unpacked\\Data");
  return parts;
}

// FW.exe as the builder copies it: the headers no longer claim a checksum or a certificate.
Chars ToolImage() {
  Chars bytes = ReadFileBytes(fw::test::FwExePath());
  fw::ClearSignatureFields(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
  return bytes;
}

// The tool's image given the model's icon by the builder's own icon step (its effect on real
// files, read back by the system's loader, is model_icon_test.cpp's).
Chars ToolImageWithIcon(const std::wstring& icon) {
  const Chars tool = ToolImage();
  const Chars ico = ReadFileBytes(icon);
  std::vector<std::uint8_t> image(tool.begin(), tool.end());
  EXPECT_EQ(fw::GiveModelIcon(image, reinterpret_cast<const std::uint8_t*>(ico.data()), ico.size()),
            fw::ModelIconResult::kGiven);
  return Chars(image.begin(), image.end());
}

// A dialog shown while `run` runs: its caption and text, or nothing when none was shown; the
// dialog is closed with OK.
struct ShownBox {
  bool shown = false;
  std::wstring caption, text;
};
template <typename Run>
ShownBox WatchForBox(Run run) {
  ShownBox box;
  fw::test::DialogDriver driver(
      [&](HWND dialog) {
        box.shown = true;
        box.caption = fw::test::WindowText(dialog);
        box.text = fw::test::WindowText(GetDlgItem(dialog, 0xFFFF));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      },
      20000);
  run();
  return box;
}

TEST(PackageBuilder, BuildsTheUpdaterFromPathsWithBlanksAmpersandsAndNonAsciiNames) {
  ScratchFolder scratch(L"builder-awkward");
  const std::wstring temp = scratch.MakeSub(L"temp");
  fw::test::ScopedTempFolder scopedTemp(temp);
  const std::wstring source = scratch.MakeSub(L"in & (out) ^%PATH%! \u00e9\u65e5");
  CopyTree(fw::test::SampleDataFolder(), source + L"\\Data");
  const std::wstring outFolder = scratch.MakeSub(L"out & \u00e9t\u00e9") + L"\\Quorvel KX-310";
  CreateDirectoryW(outFolder.c_str(), nullptr);
  const std::wstring output = outFolder + L"\\Updater.exe";
  ASSERT_TRUE(WriteFileBytes(output, Chars{'o', 'l', 'd'}));  // replaced, not appended to

  ShownBox box;
  fw::PackageBuildResult result;
  box = WatchForBox([&] { result = fw::BuildPackageExecutable(fw::test::FwExePath(), source + L"\\Data", output); });
  EXPECT_FALSE(box.shown);
  EXPECT_FALSE(result.bPackingFailed);
  EXPECT_TRUE(result.bOutputWritten);

  // The program part is FW.exe with the model's icon, the package part the Data tree.
  const BuiltUpdater parts = TakeApart(output, scratch.MakeSub(L"apart"));
  EXPECT_EQ(parts.program, ToolImageWithIcon(source + L"\\Data\\FW\\Quorvel KX-310\\exe.ico"));
  EXPECT_NE(parts.program, ToolImage());
  EXPECT_EQ(parts.package, ListTree(fw::test::SampleDataFolder()));
  EXPECT_TRUE(fw::test::HasAppendedPackage(output));

  // Nothing else is left: no temporary archive, no partial or .Modified file beside the output.
  EXPECT_TRUE(ListTree(temp).empty());
  EXPECT_EQ(ListTree(outFolder).size(), 1u);

  // The peers read this one (tests/peers/check_built_updater.py).
  const std::wstring peers = fw::test::EnvironmentValue(L"FW_PEER_DIR");
  if (!peers.empty()) {
    CreateDirectoryW((peers + L"\\builder").c_str(), nullptr);
    CreateDirectoryW((peers + L"\\builder\\Quorvel KX-310").c_str(), nullptr);
    EXPECT_TRUE(WriteFileBytes(peers + L"\\builder\\Quorvel KX-310\\Updater.exe", ReadFileBytes(output)));
  }
}

TEST(PackageBuilder, AnOutputFolderThatNamesNoModelKeepsTheToolsOwnIcon) {
  ScratchFolder scratch(L"builder-no-model");
  fw::test::ScopedTempFolder scopedTemp(scratch.MakeSub(L"temp"));
  const std::wstring output = scratch.MakeSub(L"Other Scanner") + L"\\Updater.exe";
  const fw::PackageBuildResult result =
      fw::BuildPackageExecutable(fw::test::FwExePath(), fw::test::SampleDataFolder(), output);
  EXPECT_TRUE(result.bOutputWritten);
  const BuiltUpdater parts = TakeApart(output, scratch.MakeSub(L"apart"));
  EXPECT_EQ(parts.program, ToolImage());
  EXPECT_EQ(parts.package, ListTree(fw::test::SampleDataFolder()));
}

// The archive goes straight behind the program in the output's folder: a %TEMP% that does not
// expand to a full path stops nothing, and nothing is written there.
TEST(PackageBuilder, TheBuildNeedsNoTemporaryFolder) {
  ScratchFolder scratch(L"builder-bad-temp");
  const std::wstring source = scratch.MakeSub(L"in");
  CopyTree(fw::test::SampleDataFolder(), source + L"\\Data");
  const std::wstring output = scratch / L"Updater.exe";
  fw::test::ScopedTempFolder restore(scratch.Path());
  fw::test::ScopedVariable temp(L"TEMP", L"%FW_NO_SUCH_VARIABLE%");
  const fw::test::JournalWatch journal;
  fw::PackageBuildResult result;
  const ShownBox box =
      WatchForBox([&] { result = fw::BuildPackageExecutable(fw::test::FwExePath(), source + L"\\Data", output); });
  EXPECT_FALSE(box.shown);
  EXPECT_FALSE(result.bPackingFailed);
  EXPECT_TRUE(result.bOutputWritten);
  EXPECT_TRUE(fw::test::HasAppendedPackage(output));
  EXPECT_FALSE(Exists(L"%FW_NO_SUCH_VARIABLE%"));
  EXPECT_EQ(journal.Added(), "");
}

// A Data folder that is not there or is a file, and an output folder that is not there: each
// ends the build without a window, with a journal line that says what is wrong, and the old
// output stays.
TEST(PackageBuilder, AFolderThatIsNotThereOrIsAFileIsJournaledAndTheOldOutputStays) {
  ScratchFolder scratch(L"builder-no-data");
  const std::wstring temp = scratch.MakeSub(L"temp");
  fw::test::ScopedTempFolder scopedTemp(temp);
  CopyTree(fw::test::SampleDataFolder(), scratch / L"Data");
  ASSERT_TRUE(WriteFileBytes(scratch / L"File", Chars{'f'}));
  const std::wstring output = scratch / L"Updater.exe";
  struct Case {
    std::wstring data, output;
    std::vector<std::string> line;
  };
  const Case cases[] = {
      {scratch / L"NoData",
       output,
       {"what=finding the Data folder " + Narrow(scratch / L"NoData") + ": there is no such folder\t"}},
      {scratch / L"File",
       output,
       {"what=finding the Data folder " + Narrow(scratch / L"File") + ": it is a file, not a folder\t", "error=267 "}},
      {scratch / L"Data",
       scratch / L"missing\\Updater.exe",
       {"what=finding the folder of the output " + Narrow(scratch / L"missing") + ": there is no such folder\t"}},
      {scratch / L"Data",
       scratch / L"File\\Updater.exe",
       {"what=finding the folder of the output " + Narrow(scratch / L"File") + ": it is a file, not a folder\t"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFileBytes(output, Chars{'o', 'l', 'd'}));
    const fw::test::JournalWatch journal;
    fw::PackageBuildResult result;
    const ShownBox box =
        WatchForBox([&] { result = fw::BuildPackageExecutable(fw::test::FwExePath(), c.data, c.output); });
    EXPECT_FALSE(box.shown) << Narrow(c.data);
    EXPECT_FALSE(result.bPackingFailed) << Narrow(c.data);
    EXPECT_FALSE(result.bOutputWritten) << Narrow(c.data);
    std::vector<std::string> line = c.line;
    line.push_back("\tsource=package builder\t");
    EXPECT_TRUE(journal.HasLineWith(line)) << journal.Added();
    EXPECT_EQ(ReadFileBytes(output), (Chars{'o', 'l', 'd'}));
  }
  EXPECT_TRUE(ListTree(temp).empty());
  EXPECT_EQ(ReadFileBytes(scratch / L"File"), Chars{'f'});
}

// A Data folder without the model list or the catalogue is packed as the builder always did, and
// the journal says what it lacks: its updater would start and find nothing to offer.
TEST(PackageBuilder, ADataFolderThatIsNoPackageIsPackedWithAWarning) {
  ScratchFolder scratch(L"builder-no-package");
  struct Case {
    const wchar_t* tree;
    std::vector<const wchar_t*> files;
    const char* missing;  // nullptr: a package
  };
  const Case cases[] = {
      {L"empty", {}, "(it holds no model list Additional.ini and no catalogue info.ini)"},
      {L"catalogue only", {L"info.ini"}, "(it holds no model list Additional.ini)"},
      {L"lower case", {L"additional.ini", L"INFO.INI"}, nullptr},
  };
  for (const Case& c : cases) {
    const std::wstring data = scratch.MakeSub(c.tree) + L"\\Data";
    ASSERT_TRUE(CreateDirectoryW(data.c_str(), nullptr));
    for (const wchar_t* file : c.files) ASSERT_TRUE(WriteFileBytes(data + L"\\" + file, Chars{'[', ']'}));
    const std::wstring output = scratch / (std::wstring(c.tree) + L".exe");
    const fw::test::JournalWatch journal;
    fw::PackageBuildResult result;
    const ShownBox box = WatchForBox([&] { result = fw::BuildPackageExecutable(fw::test::FwExePath(), data, output); });
    EXPECT_FALSE(box.shown);
    EXPECT_FALSE(result.bPackingFailed);
    EXPECT_TRUE(result.bOutputWritten) << Narrow(c.tree) << ": " << Narrow(result.failure.strStep);
    EXPECT_TRUE(fw::test::HasAppendedPackage(output)) << Narrow(c.tree);
    if (c.missing)
      EXPECT_TRUE(
          journal.HasLineWith({"\tsource=package builder\t", "what=warning: " + Narrow(data) + " is not a package ",
                               c.missing, "; it is packed as it is"}))
          << journal.Added();
    else
      EXPECT_EQ(journal.Added(), "") << Narrow(c.tree);
  }
}

// A link or junction in Data is never followed into the package: the build is refused, naming
// it. Wine shows a host link to a folder as a reparse point (tests/windows/make_folder_links.py
// made "link" and "empty-link" in builder-Data, fixture folder_links); a host link to a file it
// shows as the file itself, so that case is shown by fw-pack's tests and the handle check here.
TEST(PackageBuilder, ALinkInTheDataFolderIsRefusedNamingIt) {
  const std::wstring links = fw::test::EnvironmentValue(L"FW_PEER_DIR") + L"\\links";
  const std::wstring data = links + L"\\builder-Data";
  const std::wstring outside = links + L"\\builder-outside";
  ASSERT_TRUE(Exists(outside + L"\\keep.txt")) << "run the folder_links fixture first";
  ASSERT_TRUE(fw::test::IsReparsePoint(data + L"\\link")) << "run the folder_links fixture first";
  ASSERT_TRUE(WriteFileBytes(data + L"\\Additional.ini", Chars{'[', ']'}));
  ASSERT_TRUE(WriteFileBytes(data + L"\\info.ini", Chars{'[', ']'}));
  const auto outsideBefore = ListTree(outside);
  ScratchFolder scratch(L"builder-links");
  const std::wstring output = scratch / L"Updater.exe";
  ASSERT_TRUE(WriteFileBytes(output, Chars{'o', 'l', 'd'}));
  const fw::test::JournalWatch journal;
  fw::PackageBuildResult result;
  const ShownBox box = WatchForBox([&] { result = fw::BuildPackageExecutable(fw::test::FwExePath(), data, output); });
  EXPECT_FALSE(result.bOutputWritten);
  // The packing failed, as for a file that cannot be read: FW.exe -zip shows its box.
  EXPECT_FALSE(box.shown);
  EXPECT_TRUE(result.bPackingFailed);
  EXPECT_TRUE(journal.HasLineWith({"\tsource=package builder\t", "what=refusing to pack " + Narrow(data) + "\\",
                                   "link: it is a link or junction, and no link is taken into a package"}))
      << journal.Added();
  EXPECT_EQ(ReadFileBytes(output), (Chars{'o', 'l', 'd'}));
  EXPECT_EQ(ListTree(scratch.Path()).size(), 1u);
  EXPECT_TRUE(ListTree(outside) == outsideBefore);
}

// Program files that the image-size rule would cut short (tests/programs, built beside FW.exe)
// are refused, naming the cause, before anything is written; the layout the tool is linked in
// is built.
TEST(PackageBuilder, AProgramTheImageSizeRuleDoesNotCoverExactlyIsRefused) {
  const std::wstring exe = fw::test::FwExePath();
  const std::wstring layouts = exe.substr(0, exe.rfind(L'\\')) + L"\\tests\\program-layouts\\";
  ScratchFolder scratch(L"builder-layouts");
  CopyTree(fw::test::SampleDataFolder(), scratch / L"Data");
  struct Case {
    const wchar_t* file;
    const char* cause;  // nullptr: built
  };
  const Case cases[] = {{L"unstripped.exe", "it carries a COFF symbol table (an unstripped build)"},
                        {L"aligned4096.exe", "(a file alignment of 4096, above 512)"},
                        {L"stripped.exe", nullptr}};
  for (const Case& c : cases) {
    const std::wstring program = layouts + c.file;
    ASSERT_TRUE(Exists(program)) << Narrow(program);
    const std::wstring output = scratch / c.file;
    ASSERT_TRUE(WriteFileBytes(output, Chars{'o', 'l', 'd'}));
    const fw::test::JournalWatch journal;
    fw::PackageBuildResult result;
    const ShownBox box = WatchForBox([&] { result = fw::BuildPackageExecutable(program, scratch / L"Data", output); });
    EXPECT_FALSE(box.shown) << Narrow(c.file);
    EXPECT_FALSE(result.bPackingFailed) << Narrow(c.file);
    if (!c.cause) {
      EXPECT_TRUE(result.bOutputWritten) << Narrow(result.failure.strStep);
      EXPECT_EQ(fw::test::ImageSizeOf(output), ReadFileBytes(program).size());
      continue;
    }
    EXPECT_FALSE(result.bOutputWritten) << Narrow(c.file);
    EXPECT_TRUE(journal.HasLineWith(
        {"\tsource=package builder\t",
         "what=refusing the program " + Narrow(program) + " as the front of an updater: ", c.cause, "error=193 "}))
        << journal.Added();
    EXPECT_EQ(ReadFileBytes(output), (Chars{'o', 'l', 'd'})) << Narrow(c.file);
  }
}

TEST(PackageBuilder, ADataFolderThatCannotBePackedIsAPackingFailureAndWritesNothing) {
  ScratchFolder scratch(L"builder-unpackable");
  const std::wstring temp = scratch.MakeSub(L"temp");
  fw::test::ScopedTempFolder scopedTemp(temp);
  CopyTree(fw::test::SampleDataFolder(), scratch / L"Data");
  // Held open without sharing, the firmware image cannot be read.
  const std::wstring image = scratch / L"Data\\FW\\Quorvel KX-310\\QuorvelKX310_FW_V0.40.bin";
  HANDLE held = CreateFileW(image.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::wstring outFolder = scratch.MakeSub(L"out");
  const std::wstring output = outFolder + L"\\Updater.exe";
  ASSERT_TRUE(WriteFileBytes(output, Chars{'o', 'l', 'd'}));
  const fw::test::JournalWatch journal;
  fw::PackageBuildResult result;
  const ShownBox box =
      WatchForBox([&] { result = fw::BuildPackageExecutable(fw::test::FwExePath(), scratch / L"Data", output); });
  CloseHandle(held);
  EXPECT_FALSE(box.shown);  // FW.exe -zip shows the box, not the builder
  EXPECT_TRUE(result.bPackingFailed);
  EXPECT_FALSE(result.bOutputWritten);
  EXPECT_EQ(result.failure.systemError, DWORD(ERROR_SHARING_VIOLATION));
  // The earlier output stays as it was, and the partial one went.
  EXPECT_EQ(ReadFileBytes(output), (Chars{'o', 'l', 'd'}));
  EXPECT_EQ(ListTree(outFolder).size(), 1u);
  EXPECT_TRUE(ListTree(temp).empty());
  EXPECT_TRUE(
      journal.HasLineWith({"source=package builder", "what=opening ", "QuorvelKX310_FW_V0.40.bin", "error=32 "}))
      << journal.Added();
}

TEST(PackageBuilder, AnOutputThatCannotBeWrittenIsReportedAndLeavesNothing) {
  ScratchFolder scratch(L"builder-unwritable");
  const std::wstring temp = scratch.MakeSub(L"temp");
  fw::test::ScopedTempFolder scopedTemp(temp);
  // The output's folder does not exist (the walk to it says which); a missing source program
  // cannot be copied either.
  const fw::test::JournalWatch journal;
  fw::PackageBuildResult result = fw::BuildPackageExecutable(fw::test::FwExePath(), fw::test::SampleDataFolder(),
                                                             scratch / L"missing\\Updater.exe");
  EXPECT_FALSE(result.bOutputWritten);
  EXPECT_TRUE(journal.HasLineWith(
      {"source=package builder", "what=finding the folder of the output ", "missing: there is no such folder"}))
      << journal.Added();
  result = fw::BuildPackageExecutable(scratch / L"no-such.exe", fw::test::SampleDataFolder(), scratch / L"Updater.exe");
  EXPECT_FALSE(result.bOutputWritten);
  EXPECT_TRUE(journal.HasLineWith({"source=package builder", "what=reading the program ", "no-such.exe", "error=2 "}))
      << journal.Added();
  EXPECT_FALSE(Exists(scratch / L"Updater.exe"));
  EXPECT_EQ(ListTree(scratch.Path()).size(), 1u);  // only the temp folder, and it is empty
  EXPECT_TRUE(ListTree(temp).empty());
}

fw::PackOptions TwoThreads() {
  fw::PackOptions options;
  options.threads = 2;
  return options;
}

// FW.exe as a signing tool leaves it: padded to 8 bytes, a certificate table appended, the
// security directory pointing at it and a CheckSum set.
Chars FakeSignedProgram(const Chars& program) {
  Chars signedBytes = program;
  signedBytes.resize((signedBytes.size() + 7) / 8 * 8, '\0');
  const std::uint32_t offset = std::uint32_t(signedBytes.size());
  const std::uint32_t length = 8 + 1200;
  const std::uint16_t revision = 0x200, type = 2;  // WIN_CERT_REVISION_2_0, WIN_CERT_TYPE_PKCS_SIGNED_DATA
  signedBytes.insert(signedBytes.end(), reinterpret_cast<const char*>(&length),
                     reinterpret_cast<const char*>(&length) + 4);
  signedBytes.insert(signedBytes.end(), reinterpret_cast<const char*>(&revision),
                     reinterpret_cast<const char*>(&revision) + 2);
  signedBytes.insert(signedBytes.end(), reinterpret_cast<const char*>(&type), reinterpret_cast<const char*>(&type) + 2);
  for (int i = 0; i < 1200; ++i) signedBytes.push_back(char(i * 37));
  const auto fields =
      fw::FindSignatureFields(reinterpret_cast<const std::uint8_t*>(signedBytes.data()), signedBytes.size());
  if (!fields) return {};
  const std::uint32_t checksum = 0x1F2E3D;
  memcpy(signedBytes.data() + fields->checksum, &checksum, 4);
  memcpy(signedBytes.data() + fields->securityEntry, &offset, 4);
  memcpy(signedBytes.data() + fields->securityEntry + 4, &length, 4);
  return signedBytes;
}

TEST(PackageBuilder, ASignedProgramGivesTheSameUpdaterAsTheUnsignedOne) {
  ScratchFolder scratch(L"builder-signed");
  const Chars program = ReadFileBytes(fw::test::FwExePath());
  const Chars signedProgram = FakeSignedProgram(program);
  ASSERT_FALSE(signedProgram.empty());
  ASSERT_TRUE(WriteFileBytes(scratch / L"signed.exe", signedProgram));
  ASSERT_TRUE(WriteFileBytes(scratch / L"unsigned.exe", program));
  CopyTree(fw::test::SampleDataFolder(), scratch / L"Data");
  for (const wchar_t* side : {L"signed", L"unsigned"}) {
    const std::wstring folder = scratch.MakeSub(std::wstring(side) + L"-out") + L"\\Quorvel KX-310";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    EXPECT_TRUE(fw::BuildPackageExecutable(scratch / (std::wstring(side) + L".exe"), scratch / L"Data",
                                           folder + L"\\Updater.exe", TwoThreads())
                    .bOutputWritten);
  }
  const Chars fromSigned = ReadFileBytes(scratch / L"signed-out\\Quorvel KX-310\\Updater.exe");
  ASSERT_FALSE(fromSigned.empty());
  EXPECT_EQ(fromSigned, ReadFileBytes(scratch / L"unsigned-out\\Quorvel KX-310\\Updater.exe"));
  // Nothing of the certificate, and headers that claim none.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(fromSigned.data());
  const auto fields = fw::FindSignatureFields(bytes, fromSigned.size());
  ASSERT_TRUE(fields);
  for (std::uint64_t at : {fields->checksum, fields->securityEntry, fields->securityEntry + 4}) {
    std::uint32_t value = 1;
    memcpy(&value, bytes + at, 4);
    EXPECT_EQ(value, 0u) << at;
  }
  EXPECT_EQ(std::search(fromSigned.begin(), fromSigned.end(), signedProgram.end() - 1200, signedProgram.end()),
            fromSigned.end());
  EXPECT_EQ(TakeApart(scratch / L"signed-out\\Quorvel KX-310\\Updater.exe", scratch.MakeSub(L"apart")).package,
            ListTree(fw::test::SampleDataFolder()));
}

// The folder that holds this test program's folder: where a ".\" in the output used to be
// looked for when the icon was applied.
std::wstring ParentOfProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  folder.resize(folder.rfind(L'\\'));
  folder.resize(folder.rfind(L'\\'));
  return folder;
}

TEST(PackageBuilder, TheIconGoesIntoTheOutputThatWasWrittenNeverIntoAnotherFile) {
  ScratchFolder scratch(L"builder-dot-output");
  CopyTree(fw::test::SampleDataFolder(), scratch / L"Data");
  const std::wstring work = scratch.MakeSub(L"work");
  ASSERT_TRUE(CreateDirectoryW((work + L"\\Quorvel KX-310").c_str(), nullptr));
  // An unrelated file where ".\Quorvel KX-310\Updater.exe" would lead from the tool's folder.
  const std::wstring otherFolder = ParentOfProgramFolder() + L"\\Quorvel KX-310";
  const bool madeOtherFolder = CreateDirectoryW(otherFolder.c_str(), nullptr) != FALSE;
  const std::wstring other = otherFolder + L"\\Updater.exe";
  ASSERT_FALSE(Exists(other));
  ASSERT_TRUE(WriteFileBytes(other, ReadFileBytes(fw::test::FwExePath())));

  wchar_t saved[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryW(work.c_str()));
  const fw::PackageBuildResult result = fw::BuildPackageExecutable(fw::test::FwExePath(), scratch / L"Data",
                                                                   L".\\Quorvel KX-310\\Updater.exe", TwoThreads());
  SetCurrentDirectoryW(saved);

  const Chars otherAfter = ReadFileBytes(other);
  DeleteFileW(other.c_str());
  if (madeOtherFolder) RemoveDirectoryW(otherFolder.c_str());
  EXPECT_TRUE(result.bOutputWritten);
  EXPECT_EQ(otherAfter, ReadFileBytes(fw::test::FwExePath()));
  EXPECT_EQ(TakeApart(work + L"\\Quorvel KX-310\\Updater.exe", scratch.MakeSub(L"apart")).program,
            ToolImageWithIcon(scratch / L"Data\\FW\\Quorvel KX-310\\exe.ico"));
}

TEST(PackageBuilder, AnIconThatCannotBeAppliedIsJournaledAndTheUpdaterKeepsTheToolsIcon) {
  ScratchFolder scratch(L"builder-bad-icon");
  CopyTree(fw::test::SampleDataFolder(), scratch / L"Data");
  ASSERT_TRUE(WriteFileBytes(scratch / L"Data\\FW\\Quorvel KX-310\\exe.ico", Chars{'n', 'o', 't', ' ', 'a', 'n'}));
  const std::wstring folder = scratch.MakeSub(L"Quorvel KX-310");
  const fw::test::JournalWatch journal;
  const fw::PackageBuildResult result =
      fw::BuildPackageExecutable(fw::test::FwExePath(), scratch / L"Data", folder + L"\\Updater.exe", TwoThreads());
  EXPECT_TRUE(result.bOutputWritten);
  EXPECT_EQ(TakeApart(folder + L"\\Updater.exe", scratch.MakeSub(L"apart")).program, ToolImage());
  // A refusal of the icon's bytes has no system error: the line says why in words.
  EXPECT_TRUE(journal.HasLineWith({"source=package builder", "what=giving the updater the icon ",
                                   "exe.ico: it is no icon file the tool can read", "\terror=0 no system error"}))
      << journal.Added();
}

TEST(PackageBuilder, AnIconWithoutTheProgramIconsSizeIsJournaledAndTheUpdaterKeepsTheToolsIcon) {
  // The size of the battery and card icons (48x48, 32 bits), not the program icon's 64x64.
  ScratchFolder scratch(L"builder-icon-sizes");
  CopyTree(fw::test::SampleDataFolder(), scratch / L"Data");
  const fw::test::Bytes ico = fw::test::MakeIco({fw::test::MakeIconImage({48, 48, 32, 0, 0, 0x48})});
  ASSERT_TRUE(WriteFileBytes(scratch / L"Data\\FW\\Quorvel KX-310\\exe.ico", Chars(ico.begin(), ico.end())));
  const std::wstring folder = scratch.MakeSub(L"Quorvel KX-310");
  const fw::test::JournalWatch journal;
  const fw::PackageBuildResult result =
      fw::BuildPackageExecutable(fw::test::FwExePath(), scratch / L"Data", folder + L"\\Updater.exe", TwoThreads());
  EXPECT_TRUE(result.bOutputWritten);
  EXPECT_EQ(TakeApart(folder + L"\\Updater.exe", scratch.MakeSub(L"apart")).program, ToolImage());
  EXPECT_TRUE(journal.HasLineWith({"source=package builder", "what=giving the updater the icon ", "exe.ico",
                                   "no image of the program icon's size (64x64 32-bit)", "keeps the tool's icon"}))
      << journal.Added();
}

// A block that cannot be read in the middle of a file, or a subfolder that cannot be listed,
// fails the whole build: a packing failure (the box), a journal line naming the step, the
// earlier output untouched, no partial file left.
TEST(PackageBuilder, AFileOrFolderThatCannotBeReadWholeFailsTheWholeBuild) {
  ScratchFolder scratch(L"builder-read-error");
  CopyTree(fw::test::SampleDataFolder(), scratch / L"Data");
  ASSERT_TRUE(CreateDirectoryW((scratch / L"Data\\Bulk").c_str(), nullptr));
  const std::wstring bulk = scratch / L"Data\\Bulk\\large.bin";
  ASSERT_TRUE(WriteFileBytes(bulk, Chars(1536 * 1024, 'b')));
  const std::wstring outFolder = scratch.MakeSub(L"out");
  const std::wstring output = outFolder + L"\\Updater.exe";
  ASSERT_TRUE(WriteFileBytes(output, Chars{'o', 'l', 'd'}));

  std::uint64_t failAt = 0;  // the file-system call that fails with a data error (ERROR_CRC)
  auto buildFails = [&](std::initializer_list<std::string> journalParts) {
    const fw::test::JournalWatch journal;
    fw::PackageBuildResult result;
    const ShownBox box = WatchForBox([&] {
      const fw_sim::ScopedFileFailure damaged(failAt, ERROR_CRC);
      result = fw::BuildPackageExecutable(fw::test::FwExePath(), scratch / L"Data", output, TwoThreads());
    });
    EXPECT_FALSE(box.shown);  // FW.exe -zip shows the box, not the builder
    EXPECT_TRUE(result.bPackingFailed);
    EXPECT_FALSE(result.bOutputWritten);
    EXPECT_EQ(ReadFileBytes(output), (Chars{'o', 'l', 'd'}));
    EXPECT_EQ(ListTree(outFolder).size(), 1u);
    EXPECT_TRUE(journal.HasLineWith(journalParts)) << journal.Added();
  };

  {
    SCOPED_TRACE("a read error in the middle of a file");
    const std::uint64_t call = fw::test::ReadCallOf(L"\\large.bin", 5, [&] {
      fw::BuildPackageExecutable(fw::test::FwExePath(), scratch / L"Data", scratch / L"probe.exe", TwoThreads());
    });
    DeleteFileW((scratch / L"probe.exe").c_str());
    ASSERT_NE(call, 0u);
    failAt = call;
    buildFails({"source=package builder", "what=reading ", "large.bin", "error=23 "});
    failAt = 0;
  }
  {
    SCOPED_TRACE("a subfolder that cannot be listed");
    const std::wstring odd = L"\\\\?\\" + scratch / L"Data\\Bulk\\odd.";
    ASSERT_TRUE(CreateDirectoryW(odd.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(odd + L"\\inside.bin", Chars{'i'}));
    // Its plain path leads nowhere: the first call on it, reading its time, fails.
    buildFails({"source=package builder", "what=reading the time of ", "odd.", "error=2 "});
    DeleteFileW((odd + L"\\inside.bin").c_str());
    RemoveDirectoryW(odd.c_str());
  }
  EXPECT_TRUE(
      fw::BuildPackageExecutable(fw::test::FwExePath(), scratch / L"Data", output, TwoThreads()).bOutputWritten);
}

}  // namespace

namespace {

// A tree with nested folders, mixed-case names, empty files and folders and a non-ASCII name,
// made in the given order or the reverse one.
void MakeVariedTree(const std::wstring& data, bool reverse) {
  const std::vector<std::wstring> folders = {
      L"", L"\\FW", L"\\FW\\Quorvel KX-310", L"\\FW\\quorvel kx-410", L"\\empty", L"\\\u00c9t\u00e9"};
  std::vector<std::pair<std::wstring, Chars>> files = {{L"\\info.ini", Chars(30000, 'i')},
                                                       {L"\\Additional.ini", Chars{'[', 'a', ']'}},
                                                       {L"\\a_b.txt", {}},
                                                       {L"\\AB.txt", Chars(10, 'x')},
                                                       {L"\\FW\\Quorvel KX-310\\firmware.bin",
                                                        [] {
                                                          Chars bytes(400000);
                                                          unsigned seed = 7;
                                                          for (char& c : bytes)
                                                            c = char((seed = seed * 1103515245u + 12345u) >> 16);
                                                          return bytes;
                                                        }()},
                                                       {L"\\FW\\Quorvel KX-310\\ver.txt", Chars{'0', '.', '4', '0'}},
                                                       {L"\\FW\\quorvel kx-410\\Empty.dat", {}},
                                                       {L"\\\u00c9t\u00e9\\\u65e5\u672c \u00f1.txt", Chars(5000, 'n')}};
  for (const std::wstring& folder : folders) CreateDirectoryW((data + folder).c_str(), nullptr);
  if (reverse) std::reverse(files.begin(), files.end());
  for (const auto& [path, bytes] : files) WriteFileBytes(data + path, bytes);
}

void TouchEveryFile(const std::wstring& data, WORD year) {
  SYSTEMTIME when{};
  when.wYear = year;
  when.wMonth = 6;
  when.wDay = 1;
  FILETIME time{};
  SystemTimeToFileTime(&when, &time);
  for (const auto& [path, bytes] : ListTree(data)) {
    HANDLE file = CreateFileW((data + L"\\" + path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
  }
}

// With SOURCE_DATE_EPOCH's time, the updater depends only on the tree's names and contents: not
// on the thread count, the files' times, where the tree lies or the order its files were made in.
TEST(PackageBuilder, TheSameInputsGiveTheSameBytesWhateverTheThreadsTimesPlaceAndCreationOrder) {
  ScratchFolder scratch(L"builder-reproducible");
  MakeVariedTree(scratch.MakeSub(L"one") + L"\\Data", false);
  MakeVariedTree(scratch.MakeSub(L"two") + L"\\Data", true);
  TouchEveryFile(scratch / L"two\\Data", 2001);
  struct Variant {
    const wchar_t* tree;
    unsigned threads;
  };
  std::vector<Chars> built;
  for (const Variant& v :
       {Variant{L"one", 1}, Variant{L"one", 2}, Variant{L"one", 8}, Variant{L"two", 1}, Variant{L"two", 8}}) {
    fw::PackOptions options;
    options.threads = v.threads;
    options.fixedClock = fw::ClockFromEpoch(1700000000);
    const std::wstring output = scratch / L"Updater.exe";
    ASSERT_TRUE(
        fw::BuildPackageExecutable(fw::test::FwExePath(), scratch / (std::wstring(v.tree) + L"\\Data"), output, options)
            .bOutputWritten)
        << v.tree << v.threads;
    built.push_back(ReadFileBytes(output));
    EXPECT_TRUE(built.back() == built.front()) << v.tree << " on " << v.threads << " threads";
  }
  // Without the epoch the files' own times count: the touched tree differs.
  fw::PackOptions ownTimes;
  ASSERT_TRUE(fw::BuildPackageExecutable(fw::test::FwExePath(), scratch / L"two\\Data", scratch / L"own.exe", ownTimes)
                  .bOutputWritten);
  EXPECT_FALSE(ReadFileBytes(scratch / L"own.exe") == built.front());
  EXPECT_EQ(TakeApart(scratch / L"own.exe", scratch.MakeSub(L"apart")).package.size(),
            ListTree(scratch / L"two\\Data").size());
}

// A packing that cannot finish, for a cause of its own rather than a file, fails as a read error
// does: a packing failure (the box), a journal line naming the cause, the earlier output
// untouched, nothing left.
TEST(PackageBuilder, AThrowingPackingThreadOrAnUpdaterPastTheLimitFailsTheBuild) {
  ScratchFolder scratch(L"builder-thread-limit");
  CopyTree(fw::test::SampleDataFolder(), scratch / L"Data");
  const std::wstring outFolder = scratch.MakeSub(L"out");
  const std::wstring output = outFolder + L"\\Updater.exe";
  ASSERT_TRUE(WriteFileBytes(output, Chars{'o', 'l', 'd'}));

  std::atomic<int> calls{0};
  const fw::BlockCompressor throwsOnThird = [&calls](const std::uint8_t* dictionary, std::size_t dictionarySize,
                                                     const std::uint8_t* data, std::size_t size, bool last, int level) {
    if (++calls == 3) throw std::bad_alloc();
    return fw::DeflateBlock(dictionary, dictionarySize, data, size, last, level);
  };
  struct Case {
    const char* what;
    fw::PackOptions options;
    std::initializer_list<std::string> journalParts;
  };
  fw::PackOptions onWorkers;
  onWorkers.threads = 4;
  onWorkers.compressor = throwsOnThird;
  fw::PackOptions onTheCaller = onWorkers;
  onTheCaller.threads = 1;
  fw::PackOptions pastTheLimit;
  pastTheLimit.largestArchive = 100000;  // the sample package's archive needs more
  const Case cases[] = {
      {"bad_alloc on a packing thread", onWorkers, {"source=package builder", "what=compressing ", "error=8 "}},
      {"bad_alloc on the one thread", onTheCaller, {"source=package builder", "what=compressing ", "error=8 "}},
      {"past the updater's limit",
       pastTheLimit,
       {"source=package builder", "what=the updater would reach 4 GiB, more than the tool can unpack", "error=223"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls = 0;
    const fw::test::JournalWatch journal;
    fw::PackageBuildResult result;
    const ShownBox box = WatchForBox(
        [&] { result = fw::BuildPackageExecutable(fw::test::FwExePath(), scratch / L"Data", output, c.options); });
    EXPECT_FALSE(box.shown);  // FW.exe -zip shows the box, not the builder
    EXPECT_TRUE(result.bPackingFailed);
    EXPECT_FALSE(result.bOutputWritten);
    EXPECT_EQ(ReadFileBytes(output), (Chars{'o', 'l', 'd'}));
    EXPECT_EQ(ListTree(outFolder).size(), 1u);
    EXPECT_TRUE(journal.HasLineWith(c.journalParts)) << journal.Added();
  }
}

}  // namespace
