// The world of one FW_sim.exe run against the scanner simulator, in a folder of its own beside
// the test binary: a copy of FW_sim.exe with a package (the sample package, its model list
// changed where the case needs it) and the scanner's scenario files. A scanner behind its
// driver is a test driver library in %windir%\twain_32 whose storage card is the prefix's C:
// drive. Shared by the guided and the unattended runs' tests.
#pragma once
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../windows/test_files.h"
#include "process.h"

namespace fw_e2e {

constexpr wchar_t kSimulatedModel[] = L"Quorvel KX-310";
constexpr wchar_t kSimulatedImageName[] = L"QuorvelKX310_FW_V0.40.bin";

class SimulatedScanners {
 public:
  // The folder is <test binary's folder>\<group>\<name>.
  SimulatedScanners(const std::wstring& group, const std::wstring& name) : m_name(name) {
    const std::wstring parent = ExecutableDirectory() + L"\\" + group;
    m_folder = parent + L"\\" + name;
    fw::test::RemoveTree(m_folder);
    ::CreateDirectoryW(parent.c_str(), nullptr);
    ::CreateDirectoryW(m_folder.c_str(), nullptr);
    ::CopyFileW(PathFromEnvironment(L"FW_SIM_EXE").c_str(), (m_folder + L"\\FW_sim.exe").c_str(), FALSE);
    fw::test::CopyTree(PathFromEnvironment(L"FW_SOURCE_DIR") + L"\\data\\Data", m_folder + L"\\Data");
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    m_twain = std::wstring(windows) + L"\\twain_32";
    m_cardFilesBefore = CardFiles();
  }
  ~SimulatedScanners() {
    fw::test::RemoveTree(m_twain + L"\\" + m_name);
    for (const std::wstring& name : NewCardFiles()) ::DeleteFileW((L"C:\\" + name).c_str());
    ::SetEnvironmentVariableW(L"FW_SIM_DRIVES", nullptr);
    ::SetEnvironmentVariableW(L"FW_SIM_STORAGE", nullptr);
  }
  SimulatedScanners(const SimulatedScanners&) = delete;
  SimulatedScanners& operator=(const SimulatedScanners&) = delete;

  const std::wstring& Folder() const { return m_folder; }
  std::wstring Program() const { return m_folder + L"\\FW_sim.exe"; }
  std::wstring InfoIni() const { return m_folder + L"\\Data\\info.ini"; }
  std::wstring PackageModel() const { return m_folder + L"\\Data\\FW\\" + kSimulatedModel; }

  void SetModelList(const std::string& content) { fw::test::WriteText(m_folder + L"\\Data\\additional.ini", content); }
  void RemoveModelList() { ::DeleteFileW((m_folder + L"\\Data\\additional.ini").c_str()); }

  // A scanner in storage mode on Q: (its drive reports the model), answering the vendor protocol.
  void AddStorageScanner(const std::string& extraScenario = "") {
    m_drives += "[drive.Q]\r\ntype=removable\r\nvendor=QUORVEL\r\nproduct=\"KX-310  \"\r\n";
    fw::test::WriteText(m_folder + L"\\storage.ini",
                        "[scanner]\r\ndrive=Q\r\nstatus_polls=1\r\nreceived_image=" + Narrow(ReceivedImagePath()) +
                            "\r\nrecord=" + Narrow(RequestLogPath()) + "\r\n" + extraScenario);
  }
  // The test driver library in %windir%\twain_32\<name>, answering as `driverScenario` says (after
  // its firmware version, 0.30 unless the scenario names one first).
  void InstallDriver(const std::string& driverScenario = "") {
    const std::wstring folder = m_twain + L"\\" + m_name;
    ::CreateDirectoryW(m_twain.c_str(), nullptr);
    fw::test::RemoveTree(folder);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    ::CopyFileW((PathFromEnvironment(L"FW_TEST_DRIVERS") + L"\\kx310_storage.dll").c_str(),
                (folder + L"\\kx310_storage.dll").c_str(), FALSE);
    fw::test::WriteText(folder + L"\\driver_scenario.ini", "[driver]\r\n" + driverScenario + "version=0.30\r\n");
  }
  // A scanner behind its driver, its storage card on C: (`cardKeys`: more keys of the card's
  // drive section).
  void AddDriverScanner(const std::string& driverScenario = "", const std::string& cardKeys = "") {
    InstallDriver(driverScenario);
    m_drives += "[drive.C]\r\ntype=removable\r\nvendor=QUORVEL\r\nproduct=\"KX-310\"\r\n" + cardKeys;
  }
  std::wstring DriverRecord() const { return m_twain + L"\\" + m_name + L"\\driver_calls.log"; }
  std::wstring DriverLibrary() const { return m_twain + L"\\" + m_name + L"\\kx310_storage.dll"; }
  std::string DriverCalls() const { return fw::test::ReadText(DriverRecord()); }
  bool PrepareUpdateSent() const { return DriverCalls().find("GeneralOperation 2 16426 ") != std::string::npos; }

  std::wstring ReceivedImagePath() const { return m_folder + L"\\received.bin"; }
  std::wstring RequestLogPath() const { return m_folder + L"\\requests.log"; }
  std::string Requests() const { return fw::test::ReadText(RequestLogPath()); }

  // Files in the card's root (C:\) that came with this run.
  std::vector<std::wstring> NewCardFiles() const {
    std::vector<std::wstring> added;
    for (const std::wstring& name : CardFiles())
      if (std::find(m_cardFilesBefore.begin(), m_cardFilesBefore.end(), name) == m_cardFilesBefore.end())
        added.push_back(name);
    std::sort(added.begin(), added.end());
    return added;
  }

  // Writes the drives and points the simulator's variables at this folder's scenario, for the
  // programs this process starts from now on.
  void ApplyScenario() const {
    const std::wstring drives = m_folder + L"\\drives.ini";
    fw::test::WriteText(drives, m_drives);
    ::SetEnvironmentVariableW(L"FW_SIM_DRIVES", drives.c_str());
    const std::wstring storage = m_folder + L"\\storage.ini";
    ::SetEnvironmentVariableW(L"FW_SIM_STORAGE", fw::test::Exists(storage) ? storage.c_str() : nullptr);
  }

  static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

 private:
  std::vector<std::wstring> CardFiles() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    fw::FindHandle find(::FindFirstFileW(L"C:\\*", &entry));
    if (!find) return names;
    do {
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(entry.cFileName);
    } while (::FindNextFileW(find.Get(), &entry));
    return names;
  }

  std::wstring m_name, m_folder, m_twain;
  std::string m_drives;
  std::vector<std::wstring> m_cardFilesBefore;
};

}  // namespace fw_e2e
