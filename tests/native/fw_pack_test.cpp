// The native builder (fw-pack) on real folders: the same tree gives the same bytes whatever the
// thread count, the files' times (with SOURCE_DATE_EPOCH), the folder it lies in and the order
// its files were made in; entries come in an NTFS listing's order with the epoch's time; a build
// that would pass the updater's limit, or whose packing thread throws, fails with its cause and
// leaves nothing behind.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "base/product_version.h"
#include "fwpack/posix_builder.h"
#include "fwpack/posix_tree.h"
#include "icon_bytes.h"
#include "text/utf_text.h"
#include "random_bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string MakeScratch(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  std::string path = std::string(base && *base ? base : "/tmp") + "/fw-pack-test-" + name + "-XXXXXX";
  if (!::mkdtemp(path.data())) return "";
  return path;
}

void RemoveTree(const std::string& path) {
  if (DIR* directory = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(directory)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") RemoveTree(path + '/' + name);
    }
    ::closedir(directory);
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Text(std::size_t size) {
  Bytes bytes;
  for (int line = 0; bytes.size() < size; ++line) {
    const std::string row = "line " + std::to_string(line) + " of the release notes\r\n";
    bytes.insert(bytes.end(), row.begin(), row.end());
  }
  bytes.resize(size);
  return bytes;
}

// A tree with nested folders, mixed-case names, empty files and folders, and non-ASCII names.
struct TreeFile {
  std::string path;  // below Data
  Bytes bytes;
};
const std::vector<std::string> kFolders = {
    "FW", "FW/Quorvel KX-310", "FW/quorvel kx-410", "FW/Quorvel KX-310/Sub", "empty", "Été"};
std::vector<TreeFile> TreeFiles() {
  return {{"info.ini", Text(40000)},
          {"Additional.ini", Text(200)},
          {"a_b.txt", {}},
          {"AB.txt", Text(10)},
          {"FW/Quorvel KX-310/firmware.bin",
           [] {
             Bytes b = fw::test::RandomBytes(300000, 1);
             const Bytes t = Text(200000);
             b.insert(b.end(), t.begin(), t.end());
             return b;
           }()},
          {"FW/Quorvel KX-310/ver.txt", {'0', '.', '4', '0'}},
          {"FW/Quorvel KX-310/Sub/Empty.dat", {}},
          {"FW/quorvel kx-410/ver.txt", {'1'}},
          {"Été/日本語 ñ.txt", Text(5000)}};
}

// Makes the tree below `data`, folders and files in the given or the reverse order.
void MakeTree(const std::string& data, bool reverse) {
  ::mkdir(data.c_str(), 0755);
  std::vector<std::string> folders = kFolders;
  std::vector<TreeFile> files = TreeFiles();
  if (reverse) {
    std::vector<std::string> reversed(folders.rbegin(), folders.rend());
    // Parents first still: make the whole chain of each.
    for (const std::string& folder : reversed) {
      std::string chain;
      for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t slash = folder.find('/', at);
        chain = folder.substr(0, slash);
        ::mkdir((data + '/' + chain).c_str(), 0755);
        at = slash == std::string::npos ? slash : slash + 1;
      }
    }
    std::reverse(files.begin(), files.end());
  } else {
    for (const std::string& folder : folders) ::mkdir((data + '/' + folder).c_str(), 0755);
  }
  for (const TreeFile& file : files) WriteFile(data + '/' + file.path, file.bytes);
}

void TouchTree(const std::string& path, time_t when) {
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  if (DIR* directory = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(directory)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") TouchTree(path + '/' + name, when);
    }
    ::closedir(directory);
  }
}

fw::StepFailure PackInto(const std::string& archive, const std::string& data, const fw::PackOptions& options) {
  const int fd = ::open(archive.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return fw::StepFailure(L"opening the test archive", std::uint32_t(errno));
  fw::StepFailure failure = fw::PackFolderIntoDescriptor(fd, data, options);
  ::close(fd);
  return failure;
}

// The central directory's entries: name, method, DOS time and date.
struct CentralEntry {
  std::string name;
  int method = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
};
std::vector<CentralEntry> CentralDirectory(const Bytes& zip) {
  auto u16 = [&](std::size_t at) { return std::uint16_t(zip[at] | zip[at + 1] << 8); };
  auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at) | std::uint32_t(u16(at + 2)) << 16); };
  std::vector<CentralEntry> entries;
  if (zip.size() < 22) return entries;
  std::size_t end = zip.size() - 22;
  while (end > 0 && u32(end) != 0x06054b50) --end;
  std::size_t at = u32(end + 16);
  for (int i = 0; i < u16(end + 10) && at + 46 <= zip.size() && u32(at) == 0x02014b50; ++i) {
    CentralEntry entry;
    entry.method = u16(at + 10);
    entry.time = u16(at + 12);
    entry.date = u16(at + 14);
    entry.name.assign(reinterpret_cast<const char*>(&zip[at + 46]), u16(at + 28));
    entries.push_back(entry);
    at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
  }
  return entries;
}

class FwPack : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = MakeScratch("tree");
    ASSERT_FALSE(scratch_.empty());
  }
  void TearDown() override { RemoveTree(scratch_); }
  std::string scratch_;
};

TEST_F(FwPack, TheSameTreeGivesTheSameBytesWhateverTheThreadsTimesFolderAndCreationOrder) {
  const std::string first = scratch_ + "/first/Data";
  ::mkdir((scratch_ + "/first").c_str(), 0755);
  MakeTree(first, false);
  const std::string second = scratch_ + "/elsewhere/deeper/Data/";  // a trailing slash too
  ::mkdir((scratch_ + "/elsewhere").c_str(), 0755);
  ::mkdir((scratch_ + "/elsewhere/deeper").c_str(), 0755);
  MakeTree(second.substr(0, second.size() - 1), true);
  TouchTree(second, 1000000000);

  fw::PackOptions options;
  options.fixedClock = fw::ClockFromEpoch(1700000000);
  options.threads = 1;
  ASSERT_FALSE(PackInto(scratch_ + "/reference.zip", first, options).Failed());
  const Bytes reference = ReadFile(scratch_ + "/reference.zip");
  struct Variant {
    const char* what;
    std::string data;
    unsigned threads;
  };
  for (const Variant& v : {Variant{"2 threads", first, 2}, Variant{"8 threads", first, 8},
                           Variant{"another folder, reverse creation order, touched", second, 1},
                           Variant{"the same, 8 threads", second, 8}}) {
    options.threads = v.threads;
    ASSERT_FALSE(PackInto(scratch_ + "/variant.zip", v.data, options).Failed()) << v.what;
    EXPECT_TRUE(ReadFile(scratch_ + "/variant.zip") == reference) << v.what;
  }

  // NTFS's order, folders stored right before their content, files deflated, the epoch's time
  // (2023-11-14 22:13:20 UTC) in every entry.
  const std::vector<std::string> order = {"Data/AB.txt",
                                          "Data/Additional.ini",
                                          "Data/a_b.txt",
                                          "Data/empty/",
                                          "Data/FW/",
                                          "Data/FW/Quorvel KX-310/",
                                          "Data/FW/Quorvel KX-310/firmware.bin",
                                          "Data/FW/Quorvel KX-310/Sub/",
                                          "Data/FW/Quorvel KX-310/Sub/Empty.dat",
                                          "Data/FW/Quorvel KX-310/ver.txt",
                                          "Data/FW/quorvel kx-410/",
                                          "Data/FW/quorvel kx-410/ver.txt",
                                          "Data/info.ini",
                                          "Data/Été/",
                                          "Data/Été/日本語 ñ.txt"};
  const std::vector<CentralEntry> entries = CentralDirectory(reference);
  std::vector<std::string> names;
  for (const CentralEntry& entry : entries) {
    names.push_back(entry.name);
    EXPECT_EQ(entry.method, entry.name.back() == '/' ? 0 : 8) << entry.name;
    EXPECT_EQ(entry.date, (2023 - 1980) << 9 | 11 << 5 | 14) << entry.name;
    EXPECT_EQ(entry.time, 22 << 11 | 13 << 5 | 20 / 2) << entry.name;
  }
  EXPECT_EQ(names, order);
}

TEST_F(FwPack, WithoutTheEpochEachEntryKeepsItsFilesLocalTime) {
  const std::string data = scratch_ + "/Data";
  ::mkdir(data.c_str(), 0755);
  WriteFile(data + "/notes.txt", Text(100));
  const time_t when = 1234567890;
  TouchTree(data + "/notes.txt", when);
  ASSERT_FALSE(PackInto(scratch_ + "/out.zip", data, {}).Failed());
  struct tm local {};
  ::localtime_r(&when, &local);
  const std::vector<CentralEntry> entries = CentralDirectory(ReadFile(scratch_ + "/out.zip"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].date, (local.tm_year + 1900 - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  EXPECT_EQ(entries[0].time, local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

// The two files that make a folder a package: the model list and the catalogue.
void MakePackageFiles(const std::string& data) {
  WriteFile(data + "/Additional.ini", Text(120));
  WriteFile(data + "/info.ini", Text(300));
}

// A program image for the builder: a PE32 file without resources.
std::string WriteProgram(const std::string& folder) {
  const std::string path = folder + "/FW.exe";
  WriteFile(path, fw::test::MakePe(0x10B, Bytes(512, 0x90), false));
  return path;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* directory = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(directory))
      if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, "..")) names.push_back(entry->d_name);
    ::closedir(directory);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FwPack, ABuildThatFailsKeepsTheOldOutputLeavesNothingBehindAndSaysWhy) {
  const std::string program = WriteProgram(scratch_);
  const std::string data = scratch_ + "/Data";
  ::mkdir(data.c_str(), 0755);
  MakePackageFiles(data);
  WriteFile(data + "/firmware.bin", fw::test::RandomBytes(600000, 2));
  const std::string out = scratch_ + "/out";
  ::mkdir(out.c_str(), 0755);
  WriteFile(out + "/Updater.exe", {'o', 'l', 'd'});

  // Where the updater's limit lies: a little over the program and what the archive needs.
  int compressorCalls = 0;
  struct Case {
    const char* what;
    fw::PackOptions options;
    std::uint32_t error;
    const wchar_t* words;
  };
  fw::PackOptions tooLarge;
  tooLarge.largestArchive = 200000;
  fw::PackOptions throwing;
  throwing.compressor = [&compressorCalls](const std::uint8_t* dictionary, std::size_t dictionarySize,
                                           const std::uint8_t* bytes, std::size_t size, bool last, int level) {
    if (++compressorCalls == 2) throw std::bad_alloc();
    return fw::DeflateBlock(dictionary, dictionarySize, bytes, size, last, level);
  };
  throwing.threads = 1;  // the calls are counted on one thread
  fw::PackOptions throwingOnWorkers = throwing;
  throwingOnWorkers.threads = 4;
  std::atomic<int> workerCalls{0};
  throwingOnWorkers.compressor = [&workerCalls](const std::uint8_t* dictionary, std::size_t dictionarySize,
                                                const std::uint8_t* bytes, std::size_t size, bool last, int level) {
    if (++workerCalls == 3) throw std::bad_alloc();
    return fw::DeflateBlock(dictionary, dictionarySize, bytes, size, last, level);
  };
  const Case cases[] = {
      {"past the limit", tooLarge, EFBIG, L"the updater would reach 4 GiB, more than the tool can unpack"},
      {"a block compressor that throws", throwing, ENOMEM, L"compressing "},
      {"a worker's compressor that throws", throwingOnWorkers, ENOMEM, L"compressing "},
  };
  for (const Case& c : cases) {
    const fw::PosixBuildResult result = fw::BuildUpdater(program, data, out + "/Updater.exe", c.options);
    ASSERT_TRUE(result.failure.Failed()) << c.what;
    EXPECT_EQ(result.failure.systemError, c.error) << c.what;
    EXPECT_NE(result.failure.strStep.find(c.words), std::wstring::npos)
        << c.what << ": " << fw::Utf8FromWide(result.failure.strStep);
    EXPECT_EQ(FolderNames(out), std::vector<std::string>{"Updater.exe"}) << c.what;
    EXPECT_EQ(ReadFile(out + "/Updater.exe"), (Bytes{'o', 'l', 'd'})) << c.what;
  }

  // The same build within the limit replaces the old output.
  const fw::PosixBuildResult built = fw::BuildUpdater(program, data, out + "/Updater.exe", {});
  EXPECT_FALSE(built.failure.Failed()) << fw::Utf8FromWide(built.failure.strStep);
  EXPECT_EQ(FolderNames(out), std::vector<std::string>{"Updater.exe"});
  EXPECT_GT(ReadFile(out + "/Updater.exe").size(), 600000u);
}

TEST_F(FwPack, MissingInputsNameTheFileAndTheSystemError) {
  const std::string program = WriteProgram(scratch_);
  const std::string data = scratch_ + "/Data";
  ::mkdir(data.c_str(), 0755);
  WriteFile(scratch_ + "/not-a-program.exe", Text(3000));
  struct Case {
    std::string program, data;
    std::uint32_t error;
    std::string named;
  };
  const Case cases[] = {
      {program, scratch_ + "/NoData", ENOENT, scratch_ + "/NoData"},
      {scratch_ + "/none.exe", data, ENOENT, scratch_ + "/none.exe"},
      {scratch_ + "/not-a-program.exe", data, ENOEXEC, scratch_ + "/not-a-program.exe"},
  };
  for (const Case& c : cases) {
    const fw::PosixBuildResult result = fw::BuildUpdater(c.program, c.data, scratch_ + "/out.exe", {});
    EXPECT_EQ(result.failure.systemError, c.error) << c.named;
    EXPECT_NE(fw::Utf8FromWide(result.failure.strStep).find(c.named), std::string::npos)
        << fw::Utf8FromWide(result.failure.strStep);
  }
  EXPECT_EQ(FolderNames(scratch_), (std::vector<std::string>{"Data", "FW.exe", "not-a-program.exe"}));
}

// The model's icon: given, or a warning that says why the updater keeps the tool's icon.
TEST_F(FwPack, AnIconWithoutTheProgramIconsSizeIsAWarningAndTheBuildGoesOn) {
  // A program with the tool's icons: the program icon (64x64) and a row icon (48x48).
  const Bytes toolImage64 = fw::test::MakeIconImage({64, 64, 32, 0, 0, 0xA1});
  const Bytes toolImage48 = fw::test::MakeIconImage({48, 48, 32, 0, 0, 0xA2});
  std::vector<std::size_t> at;
  const Bytes program = fw::test::MakePe(
      0x10B, fw::test::BuildResourceSection(
                 fw::test::IconTree({toolImage64, toolImage48}, {1033}, {{128, {1}}, {129, {2}}}), 0x1000, &at));
  WriteFile(scratch_ + "/FW.exe", program);
  const std::string data = scratch_ + "/Data";
  const std::string model = data + "/FW/Model A";
  for (const std::string& folder : {data, data + "/FW", model, scratch_ + "/Model A"}) ::mkdir(folder.c_str(), 0755);
  MakePackageFiles(data);
  struct Case {
    const char* what;
    Bytes ico;
    const char* warning;  // empty: none
    bool given;
  };
  const Case cases[] = {
      {"the program icon's size", fw::test::MakeIco({toolImage48, fw::test::MakeIconImage({64, 64, 32, 0, 0, 0x64})}),
       "", true},
      {"the row icon's size alone", fw::test::MakeIco({fw::test::MakeIconImage({48, 48, 32, 0, 0, 0x48})}),
       "Model A/exe.ico: it has no image of the program icon's size (64x64 32-bit); the updater keeps the tool's icon",
       false},
      {"no icon", {'n', 'o'}, "Model A/exe.ico: the icon file cannot be read", false},
  };
  for (const Case& c : cases) {
    WriteFile(model + "/exe.ico", c.ico);
    const std::string out = scratch_ + "/Model A/Updater.exe";
    const fw::PosixBuildResult result = fw::BuildUpdater(scratch_ + "/FW.exe", data, out, {});
    EXPECT_FALSE(result.failure.Failed()) << c.what;
    std::string warnings;
    for (const std::wstring& warning : result.warnings) warnings += fw::Utf8FromWide(warning) + "\n";
    if (*c.warning)
      EXPECT_NE(warnings.find(c.warning), std::string::npos) << c.what << ": " << warnings;
    else
      EXPECT_EQ(warnings, "") << c.what;
    const Bytes built = ReadFile(out);
    ASSERT_GE(built.size(), program.size()) << c.what;
    // The row icon keeps its image either way.
    const std::size_t image48 = fw::test::kSectionRaw + at[1];
    EXPECT_TRUE(std::equal(toolImage48.begin(), toolImage48.end(), built.begin() + std::ptrdiff_t(image48))) << c.what;
    const std::size_t image64 = fw::test::kSectionRaw + at[0];
    EXPECT_EQ(built[image64 + 40], c.given ? 0x64 : 0xA1) << c.what;
  }
}

TEST(FwPackNames, TheRootAndTheOutputsFolderAreReadFromThePathsAsWritten) {
  EXPECT_EQ(fw::RootNameOf("build/Data"), "Data");
  EXPECT_EQ(fw::RootNameOf("build/Data//"), "Data");
  EXPECT_EQ(fw::RootNameOf("Data"), "Data");
  EXPECT_EQ(fw::OutputFolderName("out/Quorvel KX-310/Updater.exe"), "Quorvel KX-310");
  EXPECT_EQ(fw::OutputFolderName("Quorvel KX-310/Updater.exe"), "Quorvel KX-310");
  EXPECT_EQ(fw::OutputFolderName("Updater.exe"), "");
}

// Folders and files as the build sees them: what is there, a link of each kind, a file where a
// folder belongs, an output folder that is not there, a tree that is no package.
TEST_F(FwPack, EachRefusalNamesItsCauseAndLeavesTheOldOutputAndTheLinksTargetsAlone) {
  const std::string program = WriteProgram(scratch_);
  const std::string outside = scratch_ + "/outside";
  ::mkdir(outside.c_str(), 0755);
  WriteFile(outside + "/secret.txt", Text(50));
  const std::string out = scratch_ + "/out";
  ::mkdir(out.c_str(), 0755);

  // Each case's Data folder, made afresh.
  struct Case {
    const char* what;
    std::string data;  // below scratch_
    std::function<void(const std::string&)> make;
    std::string output;  // below scratch_
    std::uint32_t error;
    std::string words;  // in the failure's step
  };
  auto package = [](const std::string& data) {
    ::mkdir(data.c_str(), 0755);
    MakePackageFiles(data);
    ::mkdir((data + "/FW").c_str(), 0755);
    WriteFile(data + "/FW/ver.txt", {'1'});
  };
  auto link = [&](const std::string& at, const std::string& to) {
    ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0) << at;
  };
  const Case cases[] = {
      {"a file link", "file-link/Data",
       [&](const std::string& d) {
         package(d);
         link(d + "/FW/notes.txt", outside + "/secret.txt");
       },
       "out/Updater.exe", ELOOP,
       "refusing to pack " + scratch_ + "/file-link/Data/FW/notes.txt: it is a symbolic link"},
      {"a folder link", "folder-link/Data",
       [&](const std::string& d) {
         package(d);
         link(d + "/FW/Other", outside);
       },
       "out/Updater.exe", ELOOP, "/folder-link/Data/FW/Other: it is a symbolic link"},
      {"a dangling link", "dangling/Data",
       [&](const std::string& d) {
         package(d);
         link(d + "/gone", scratch_ + "/none");
       },
       "out/Updater.exe", ELOOP, "/dangling/Data/gone: it is a symbolic link"},
      {"the model list as a link", "list-link/Data",
       [&](const std::string& d) {
         package(d);
         ::unlink((d + "/Additional.ini").c_str());
         link(d + "/Additional.ini", outside + "/secret.txt");
       },
       "out/Updater.exe", 0, "it is not a package (it holds no model list Additional.ini)"},
      {"no Data", "missing/Data", [](const std::string&) {}, "out/Updater.exe", ENOENT,
       "finding the Data folder " + scratch_ + "/missing/Data: there is no such folder"},
      {"Data is a file", "file/Data",
       [](const std::string& d) {
         ::mkdir(d.substr(0, d.rfind('/')).c_str(), 0755);
         WriteFile(d, Text(10));
       },
       "out/Updater.exe", ENOTDIR, "/file/Data: it is a file, not a folder"},
      {"no output folder", "good/Data", package, "no-such/Updater.exe", ENOENT,
       "finding the folder of the output " + scratch_ + "/no-such: there is no such folder"},
      {"an empty Data", "empty/Data", [](const std::string& d) { ::mkdir(d.c_str(), 0755); }, "out/Updater.exe", 0,
       "/empty/Data: it is not a package (it holds no model list Additional.ini and no catalogue info.ini); "
       "--allow-incomplete packs it"},
      {"no catalogue", "no-catalogue/Data",
       [&](const std::string& d) {
         package(d);
         ::unlink((d + "/info.ini").c_str());
       },
       "out/Updater.exe", 0, "(it holds no catalogue info.ini)"},
  };
  for (const Case& c : cases) {
    const std::string data = scratch_ + "/" + c.data;
    ::mkdir(data.substr(0, data.rfind('/')).c_str(), 0755);
    c.make(data);
    WriteFile(out + "/Updater.exe", {'o', 'l', 'd'});
    const fw::PosixBuildResult result = fw::BuildUpdater(program, data, scratch_ + "/" + c.output, {});
    ASSERT_TRUE(result.failure.Failed()) << c.what;
    EXPECT_EQ(result.failure.systemError, c.error) << c.what;
    EXPECT_NE(fw::Utf8FromWide(result.failure.strStep).find(c.words), std::string::npos)
        << c.what << ": " << fw::Utf8FromWide(result.failure.strStep);
    EXPECT_EQ(FolderNames(out), std::vector<std::string>{"Updater.exe"}) << c.what;
    EXPECT_EQ(ReadFile(out + "/Updater.exe"), (Bytes{'o', 'l', 'd'})) << c.what;
  }
  EXPECT_EQ(FolderNames(outside), std::vector<std::string>{"secret.txt"});
  EXPECT_EQ(ReadFile(outside + "/secret.txt"), Text(50));

  // Asked for, a tree that is no package is packed, and said so.
  const fw::PosixBuildResult incomplete =
      fw::BuildUpdater(program, scratch_ + "/empty/Data", out + "/Updater.exe", {}, true);
  EXPECT_FALSE(incomplete.failure.Failed()) << fw::Utf8FromWide(incomplete.failure.strStep);
  ASSERT_EQ(incomplete.warnings.size(), 1u);
  EXPECT_NE(incomplete.warnings[0].find(L"is not a package (it holds no model list"), std::wstring::npos);
  EXPECT_GT(ReadFile(out + "/Updater.exe").size(), 1024u);
}

#ifdef FW_PROGRAM_LAYOUTS_DIR
// Program files the image-size rule would cut short are refused, naming the cause; the layout
// the tool is linked in is built.
TEST_F(FwPack, AProgramTheImageSizeRuleDoesNotCoverExactlyIsRefused) {
  const std::string data = scratch_ + "/Data";
  ::mkdir(data.c_str(), 0755);
  MakePackageFiles(data);
  struct Case {
    const char* file;
    const char* cause;  // nullptr: built
  };
  const Case cases[] = {{"unstripped.exe", "it carries a COFF symbol table (an unstripped build)"},
                        {"aligned4096.exe", "(a file alignment of 4096, above 512)"},
                        {"stripped.exe", nullptr}};
  for (const Case& c : cases) {
    const std::string program = std::string(FW_PROGRAM_LAYOUTS_DIR) + "/" + c.file;
    const std::string output = scratch_ + "/" + c.file;
    const fw::PosixBuildResult result = fw::BuildUpdater(program, data, output, {});
    if (!c.cause) {
      EXPECT_FALSE(result.failure.Failed()) << c.file << ": " << fw::Utf8FromWide(result.failure.strStep);
      const Bytes built = ReadFile(output);
      const Bytes original = ReadFile(program);
      ASSERT_GT(built.size(), original.size());
      EXPECT_TRUE(std::equal(original.begin() + 0x200, original.end(), built.begin() + 0x200)) << c.file;
      continue;
    }
    ASSERT_TRUE(result.failure.Failed()) << c.file;
    EXPECT_EQ(result.failure.systemError, std::uint32_t(ENOEXEC)) << c.file;
    const std::string step = fw::Utf8FromWide(result.failure.strStep);
    EXPECT_NE(step.find("refusing the program " + program), std::string::npos) << step;
    EXPECT_NE(step.find(c.cause), std::string::npos) << step;
    EXPECT_EQ(::access(output.c_str(), F_OK), -1) << c.file;
  }
}
#endif

// fw-pack's own command line, started as a build script starts it.
struct Ran {
  int exitCode = -1;
  std::string out, err;
};
Ran RunFwPack(const std::string& scratch, const std::string& arguments) {
  const std::string out = scratch + "/stdout.txt", err = scratch + "/stderr.txt";
  const std::string command = std::string("'") + FW_PACK_BINARY + "' " + arguments + " >'" + out + "' 2>'" + err + "'";
  Ran ran;
  const int status = std::system(command.c_str());
  ran.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const Bytes o = ReadFile(out), e = ReadFile(err);
  ran.out.assign(o.begin(), o.end());
  ran.err.assign(e.begin(), e.end());
  ::unlink(out.c_str());
  ::unlink(err.c_str());
  return ran;
}

TEST_F(FwPack, HelpAndVersionGoToStandardOutputAndMisuseToStandardError) {
  const Ran help = RunFwPack(scratch_, "--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("usage: fw-pack [--allow-incomplete] FW.exe Data out.exe\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("SOURCE_DATE_EPOCH"), std::string::npos);
  EXPECT_EQ(help.err, "");
  const Ran version = RunFwPack(scratch_, "--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("fw-pack ") + FW_PRODUCT_VERSION_TEXT + "\n");
  for (const char* misuse : {"", "a b", "--frobnicate a b c"}) {
    const Ran ran = RunFwPack(scratch_, misuse);
    EXPECT_EQ(ran.exitCode, 1) << misuse;
    EXPECT_EQ(ran.out, "") << misuse;
    EXPECT_NE(ran.err.find("usage: fw-pack"), std::string::npos) << misuse;
  }

  // A refusal is one line naming its cause, without a system error where there is none.
  const std::string program = WriteProgram(scratch_);
  ::mkdir((scratch_ + "/Data").c_str(), 0755);
  const std::string paths = "'" + program + "' '" + scratch_ + "/Data' '" + scratch_ + "/u.exe'";
  const Ran refused = RunFwPack(scratch_, paths);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "fw-pack: refusing " + scratch_ +
                             "/Data: it is not a package (it holds no model list Additional.ini and no catalogue "
                             "info.ini); --allow-incomplete packs it\n");
  const Ran allowed = RunFwPack(scratch_, "--allow-incomplete " + paths);
  EXPECT_EQ(allowed.exitCode, 0) << allowed.err;
  EXPECT_NE(allowed.err.find("fw-pack: warning: " + scratch_ + "/Data is not a package"), std::string::npos);
  EXPECT_EQ(::access((scratch_ + "/u.exe").c_str(), F_OK), 0);
}

}  // namespace
