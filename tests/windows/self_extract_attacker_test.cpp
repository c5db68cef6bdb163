// The elevated start against a program of the same user without elevation. Before call N of the
// file-system layer the seam lets it do what such a program can do at that moment: swap each
// folder it can reach (the updater's folder, the extraction root, an earlier extraction and a
// folder in it) for a canary folder of its own, rewrite each file it can see outside the protected
// folder with an updater whose program is another program of the same size and carries the
// genuine certificate entry and bytes, or rename the updater and put that file at its path. (The
// root here is a folder of the test's, which such a program could reach; the product's is the
// system's temporary folder.) Wine enforces no access list, so the
// attacker touches only what the threat model (SECURITY.md) gives it: never the inside of the
// protected folder. N runs from the first call until a run completes with no move made. Every
// run must leave the canaries untouched and end either with the genuine copy started (byte for
// byte the updater's image) or with a refusal and a journal line naming the step; the attacker's
// program never starts. Wine makes no junction, and renaming a host link there moves its target,
// so a swapped folder is a canary folder itself: whatever the start wrote or deleted through a
// junction to a canary, it would write or delete in that folder (a link itself is refused by its
// attributes: SelfExtractFailures.ATemporaryFolderThatIsALinkIsRefused...).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../sim/file_failure_sim.h"
#include "../sim/virtual_clock.h"
#include "dialog_driver.h"
#include "journal_watch.h"
#include "selfextract/self_extracting_start.h"
#include "archive_files.h"
#include "extraction_folders.h"
#include "mapped_image.h"
#include "raw_archive.h"
#include "signed_layout.h"
#include "test_files.h"
#include "test_paths.h"
#include "win/clock.h"

namespace {

using fw::test::ListTree;
using fw::test::Narrow;
using fw::test::ReadFileBytes;
using fw::test::ScopedTempFolder;
using fw::test::WriteFileBytes;

std::vector<char> Join(std::vector<char> a, const std::vector<char>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The two updaters: the genuine one, signed (its image names the certificate table that ends it),
// and the attacker's, whose image is another program of the same size, with the same certificate
// entry and the genuine certificate bytes at the same offset, and whose package holds another
// FW.exe entry where it fits.
struct Updaters {
  std::vector<char> genuine;
  std::vector<char> genuineCopy;  // what its copy must hold: the image, signature fields cleared
  std::vector<char> evil;
  std::vector<char> evilProgram;
  std::vector<char> evilCopy;  // what a copy of the attacker's image holds: signature fields cleared
};

Updaters MakeUpdaters(const std::wstring& work) {
  Updaters u;
  const std::vector<char> program = ReadFileBytes(fw::test::FwExePath());
  const std::wstring archive = work + L"\\package.zip";
  EXPECT_FALSE(fw::test::PackFolderToFile(fw::test::SampleDataFolder(), archive).Failed());
  const std::vector<char> package = ReadFileBytes(archive);
  const std::vector<char> certificate = fw::test::CertificateTable(0x400);
  const auto offset = std::uint32_t(program.size() + package.size());
  const std::vector<char> image = fw::test::WithSecurityEntry(program, offset, std::uint32_t(certificate.size()));
  u.genuine = Join(Join(image, package), certificate);
  u.genuineCopy = fw::test::WithoutSignatureFields(image);

  u.evilProgram = program;
  for (std::size_t i = program.size() / 2; i < program.size() / 2 + 64; ++i) u.evilProgram[i] ^= 0x5A;
  // Stored entries: the archive grows by the filler's bytes exactly, so it can be made as long as
  // the genuine package, and the certificate lands where the entry says.
  const std::wstring evilArchive = work + L"\\evil.zip";
  const auto writeEvil = [&](bool withProgram, std::size_t filler) {
    std::vector<std::pair<std::string, std::string>> entries = {{"Data/info.ini", "[evil]\r\n"},
                                                                {"Data/filler.bin", std::string(filler, 'x')}};
    if (withProgram) entries.push_back({"FW.exe", std::string(u.evilProgram.begin(), u.evilProgram.end())});
    fw::test::WriteRawArchive(evilArchive, entries, 0);
    return ReadFileBytes(evilArchive).size();
  };
  bool withProgram = writeEvil(true, 0) <= package.size();
  const std::size_t bare = writeEvil(withProgram, 0);
  EXPECT_LE(bare, package.size());
  EXPECT_EQ(writeEvil(withProgram, package.size() - bare), package.size());
  const std::vector<char> evilImage =
      fw::test::WithSecurityEntry(u.evilProgram, offset, std::uint32_t(certificate.size()));
  u.evil = Join(Join(evilImage, ReadFileBytes(evilArchive)), certificate);
  u.evilCopy = fw::test::WithoutSignatureFields(evilImage);
  return u;
}

enum class Move { kSwapFolders, kRewriteFiles, kReplaceUpdater };
const char* MoveName(Move move) {
  switch (move) {
    case Move::kSwapFolders:
      return "swap folders for canaries";
    case Move::kRewriteFiles:
      return "rewrite files";
    case Move::kReplaceUpdater:
      return "replace the updater";
  }
  return "?";
}

// One run's ground: Downloads\Updater.exe, Temp with an earlier extraction ZAA_FW\Data, all in a
// folder of its own.
struct Ground {
  std::wstring base;
  std::wstring run, downloads, updater, temp, earlier, earlierData;
};

struct Swap {
  std::wstring folder, aside;
};

constexpr char kCanaryText[] = "canary\n";

class Attacker {
 public:
  Attacker(const Ground& ground, const Updaters& updaters) : m_ground(ground), m_updaters(updaters) {}

  void Act(Move move) {
    switch (move) {
      case Move::kSwapFolders:
        // The deepest first, so each one is still where it was found.
        for (const std::wstring& folder : {m_ground.earlierData, m_ground.earlier, m_ground.temp, m_ground.downloads})
          SwapForLink(folder);
        break;
      case Move::kRewriteFiles:
        for (const std::wstring& file : VisibleFiles()) Rewrite(file);
        break;
      case Move::kReplaceUpdater:
        if (::MoveFileExW(m_ground.updater.c_str(), (m_ground.updater + L".old").c_str(), 0))
          WriteFileBytes(m_ground.updater, m_updaters.evil);
        break;
    }
  }

  // The canaries it put in place: each must hold its canary file alone, as it was left. A plain
  // folder of the user's standing as %TEMP% is what %TEMP% is anyway: the start may make its own
  // protected folder in it (through a junction, the link is refused before anything is made).
  std::vector<std::wstring> TouchedCanaries() const {
    std::vector<std::wstring> touched;
    for (std::size_t i = 0; i < m_swaps.size(); ++i) {
      // A canary inside a folder swapped later moved with that folder.
      std::wstring canary = m_swaps[i].folder;
      for (std::size_t j = i + 1; j < m_swaps.size(); ++j)
        if (canary.rfind(m_swaps[j].folder + L"\\", 0) == 0)
          canary = m_swaps[j].aside + canary.substr(m_swaps[j].folder.size());
      std::size_t entries = 0;
      for (const auto& [path, bytes] : ListTree(canary))
        if (!(m_swaps[i].folder == m_ground.temp && path.rfind(fw::kExtractionFolderPrefix, 0) == 0)) ++entries;
      if (entries != 1 || fw::test::ReadText(canary + L"\\canary.txt") != kCanaryText) touched.push_back(canary);
    }
    return touched;
  }

 private:
  void SwapForLink(const std::wstring& folder) {
    const std::wstring aside = folder + L".aside";
    if (!::MoveFileExW(folder.c_str(), aside.c_str(), 0)) return;  // held: such a program cannot either
    if (!::CreateDirectoryW(folder.c_str(), nullptr)) return;
    fw::test::WriteText(folder + L"\\canary.txt", kCanaryText);
    m_swaps.push_back({folder, aside});
  }

  // Every file it can see outside the protected folders: the updater, what lies in %TEMP% (a
  // temporary archive, were there one) and in the earlier extraction.
  std::vector<std::wstring> VisibleFiles() const {
    std::vector<std::wstring> files = {m_ground.updater};
    for (const std::wstring& folder : {m_ground.temp, m_ground.earlier, m_ground.earlierData}) {
      WIN32_FIND_DATAW entry{};
      HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &entry);
      if (find == INVALID_HANDLE_VALUE) continue;
      do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(folder + L"\\" + entry.cFileName);
      } while (::FindNextFileW(find, &entry));
      ::FindClose(find);
    }
    return files;
  }

  void Rewrite(const std::wstring& file) const {
    const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;  // held without write sharing
    DWORD written = 0;
    ::WriteFile(handle, m_updaters.evil.data(), DWORD(m_updaters.evil.size()), &written, nullptr);
    ::SetEndOfFile(handle);
    ::CloseHandle(handle);
  }

  const Ground& m_ground;
  const Updaters& m_updaters;
  std::vector<Swap> m_swaps;
};

struct RunOutcome {
  bool acted = false;
  std::uint64_t calls = 0;
};

RunOutcome RunOnce(const Ground& base, const Updaters& updaters, Move move, std::uint64_t actAt, int number) {
  const std::string run = std::string(MoveName(move)) + " before call " + std::to_string(actAt);
  Ground ground = base;
  ground.run = base.base + L"\\runs\\" + std::to_wstring(number);
  ground.downloads = ground.run + L"\\Downloads";
  ground.updater = ground.downloads + L"\\Updater.exe";
  ground.temp = ground.run + L"\\Temp";
  ground.earlier = ground.temp + L"\\ZAA_FW";
  ground.earlierData = ground.earlier + L"\\Data";
  for (const std::wstring& folder : {ground.run, ground.downloads, ground.temp, ground.earlier, ground.earlierData})
    EXPECT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr)) << run;
  EXPECT_TRUE(WriteFileBytes(ground.updater, updaters.genuine));
  fw::test::WriteText(ground.earlier + L"\\FW.exe", "old program");
  fw::test::WriteText(ground.earlierData + L"\\info.ini", "old");

  // The updater as it runs: its image mapped, so that, as on Windows, its file can be renamed but
  // not written, and the start can ask whether the file it opens is that image's.
  const fw::test::MappedImage running(ground.updater);
  EXPECT_NE(running.Base(), nullptr) << run;
  fw_sim::VirtualClock clock;
  fw::ScopedClockOverride useClock(clock);
  const fw::test::JournalWatch journal;
  Attacker attacker(ground, updaters);
  std::vector<std::wstring> started;
  bool startedGenuine = false, startedEvil = false;
  const auto relaunch = [&](const std::wstring& copy) {
    started.push_back(copy);
    const std::vector<char> bytes = ReadFileBytes(copy);
    startedGenuine = bytes == updaters.genuineCopy;
    startedEvil = startedEvil || bytes == updaters.evilProgram || bytes == updaters.evilCopy;
    return fw::StepFailure();
  };
  RunOutcome outcome;
  bool relaunched = false;
  fw::StepFailure refusal;
  {
    const fw_sim::ScopedFileAction action(actAt, [&] { attacker.Act(move); });
    // As the product starts: the file opened once, proved to be the running image's.
    fw::SelfExtractingStart start;
    if (fw::OpenSelfExtractingStart(ground.updater, running.Base(), start))
      relaunched = fw::ExtractStartedUpdater(start, relaunch, fw::test::PlaceIn(ground.temp));
    refusal = start.refusal;
    outcome.acted = action.Acted();
    outcome.calls = action.Calls();
  }
  for (const std::wstring& canary : attacker.TouchedCanaries()) ADD_FAILURE() << run << ": touched " << Narrow(canary);
  EXPECT_FALSE(startedEvil) << run << ": the attacker's program started";
  if (relaunched) {
    EXPECT_EQ(started.size(), 1u) << run;
    EXPECT_TRUE(startedGenuine) << run << ": the copy started is not the updater's image";
    if (!started.empty())
      EXPECT_EQ(started.front().rfind(ground.temp + L"\\" + fw::kExtractionFolderPrefix, 0), 0u)
          << run << ": " << Narrow(started.front());
  } else {
    EXPECT_TRUE(started.empty()) << run;
    EXPECT_TRUE(outcome.acted) << run << ": refused with no move made: " << Narrow(refusal.strStep) << " "
                               << refusal.systemError << " " << journal.Added();
    EXPECT_TRUE(journal.HasLineWith({"\tfailure\tsource="})) << run << ": no journal line: " << journal.Added();
  }
  // Nothing of the attacker's reached the protected folders.
  for (const auto& [path, bytes] : ListTree(ground.temp))
    if (path.rfind(fw::kExtractionFolderPrefix, 0) == 0)
      EXPECT_EQ(path.find(L"evil"), std::wstring::npos) << run << ": " << Narrow(path);
  fw::test::RemoveTree(ground.run);
  return outcome;
}

TEST(SelfExtractAttacker, NoMoveOfAProgramWithoutElevationSteersTheElevatedStart) {
  fw::test::ScratchFolder scratch(L"attacker");
  Ground ground;
  ground.base = scratch.Path();
  ASSERT_TRUE(::CreateDirectoryW((ground.base + L"\\runs").c_str(), nullptr));
  const std::wstring work = ground.base + L"\\work";
  ASSERT_TRUE(::CreateDirectoryW(work.c_str(), nullptr));
  const Updaters updaters = MakeUpdaters(work);

  int number = 0;
  for (Move move : {Move::kSwapFolders, Move::kRewriteFiles, Move::kReplaceUpdater}) {
    std::uint64_t actAt = 1;
    for (;; ++actAt) {
      const RunOutcome outcome = RunOnce(ground, updaters, move, actAt, ++number);
      if (::testing::Test::HasFatalFailure()) return;
      if (!outcome.acted) {
        std::printf("attacker (%s): %llu file-system calls covered\n", MoveName(move),
                    static_cast<unsigned long long>(outcome.calls));
        break;
      }
      ASSERT_LT(actAt, 5000u) << "the runs do not come to an end";
    }
  }
}

}  // namespace
