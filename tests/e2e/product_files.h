// The product under test as the end-to-end tests find it: FW.exe (CTest names it in FW_EXE), the
// folder it lies in with its Data package, FW_sim.exe and the test drivers, and a shipped updater
// made from it as the builder makes one.
#pragma once
#include <string>
#include <vector>

#include "../windows/archive_files.h"
#include "../windows/test_files.h"
#include "process.h"

namespace fw_e2e {

inline std::wstring FwExe() { return PathFromEnvironment(L"FW_EXE"); }
// FW.exe's folder, without a final backslash.
inline std::wstring FwFolder() { return FwExe().substr(0, FwExe().find_last_of(L'\\')); }
// FW.exe's folder with a final backslash.
inline std::wstring ProductFolder() { return FwFolder() + L"\\"; }

inline std::wstring SimulatorExe() {
  const std::wstring given = PathFromEnvironment(L"FW_SIM_EXE");
  return given.empty() ? ProductFolder() + L"FW_sim.exe" : given;
}

// Writes `folder`\Updater.exe: FW.exe followed by the archive of the Data folder beside it (or
// `program` followed by the archive of `dataFolder`). The path, or empty when the archive or the
// updater could not be written.
inline std::wstring WriteShippedUpdater(const std::wstring& folder, const std::wstring& program = FwExe(),
                                        const std::wstring& dataFolder = FwFolder() + L"\\Data") {
  const std::wstring archive = folder + L"\\package.zip";
  if (fw::test::PackFolderToFile(dataFolder, archive).Failed()) return L"";
  std::vector<char> shipped = fw::test::ReadFileBytes(program);
  const std::vector<char> package = fw::test::ReadFileBytes(archive);
  ::DeleteFileW(archive.c_str());
  shipped.insert(shipped.end(), package.begin(), package.end());
  const std::wstring updater = folder + L"\\Updater.exe";
  return fw::test::WriteFileBytes(updater, shipped) ? updater : L"";
}

}  // namespace fw_e2e
