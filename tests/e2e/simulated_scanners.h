// The world of one FW_sim.exe run against the scanner simulator, in a folder of its own beside
// the test binary: a copy of FW_sim.exe with a package (the sample package, its model list
// changed where the case needs it) and the scanner's scenario files. A scanner behind its
// driver is a test driver library in %windir%\twain_32 whose storage card is the prefix's C:
// drive. Shared by the guided and the unattended runs' tests.
#pragma once
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../windows/test_files.h"
#include "process.h"

namespace fw_e2e {

constexpr wchar_t kSimulatedModel[] = L"Quorvel KX-310";
constexpr wchar_t kSimulatedImageName[] = L"QuorvelKX310_FW_V0.40.bin";

// A test driver library (tests/sim/driver_versions) and the product text its card's drive reports:
// a drive matches every model whose name holds that text.
struct DriverVariant {
  const wchar_t* library;
  const char* cardProduct;
};
constexpr DriverVariant kKx310Driver{L"kx310_storage", "KX-310"};
// "Quorvel KX-310 (B)": a model of no model list, whose card matches no other model.
constexpr DriverVariant kBracketModelDriver{L"bracket_model", "KX-310 (B)"};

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
  // its firmware version, 0.30 unless the scenario names one first); `driver`: a variant of
  // tests/sim's driver_versions (another model, another version resource).
  void InstallDriver(const std::string& driverScenario = "", const DriverVariant& driver = kKx310Driver) {
    const std::wstring folder = m_twain + L"\\" + m_name;
    ::CreateDirectoryW(m_twain.c_str(), nullptr);
    fw::test::RemoveTree(folder);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    m_driverLibrary = folder + L"\\" + driver.library + L".dll";
    ::CopyFileW((PathFromEnvironment(L"FW_TEST_DRIVERS") + L"\\" + driver.library + L".dll").c_str(),
                m_driverLibrary.c_str(), FALSE);
    fw::test::WriteText(folder + L"\\driver_scenario.ini", "[driver]\r\n" + driverScenario + "version=0.30\r\n");
  }
  // A scanner behind its driver, its storage card on C: reporting the driver's product text
  // (`cardKeys`: more keys of the card's drive section).
  void AddDriverScanner(const std::string& driverScenario = "", const std::string& cardKeys = "",
                        const DriverVariant& driver = kKx310Driver) {
    InstallDriver(driverScenario, driver);
    m_drives += std::string("[drive.C]\r\ntype=removable\r\nvendor=QUORVEL\r\nproduct=\"") + driver.cardProduct +
                "\"\r\n" + cardKeys;
  }
  std::wstring DriverRecord() const { return m_twain + L"\\" + m_name + L"\\driver_calls.log"; }
  const std::wstring& DriverLibrary() const { return m_driverLibrary; }
  std::string DriverCalls() const { return fw::test::ReadText(DriverRecord()); }
  bool PrepareUpdateSent() const { return DriverCalls().find("GeneralOperation 2 16426 ") != std::string::npos; }

  std::wstring ReceivedImagePath() const { return m_folder + L"\\received.bin"; }
  std::wstring RequestLogPath() const { return m_folder + L"\\requests.log"; }
  std::string Requests() const { return fw::test::ReadText(RequestLogPath()); }

  // The files in the card's root (C:\) with their bytes.
  std::map<std::wstring, std::vector<char>> CardContents() const {
    std::map<std::wstring, std::vector<char>> contents;
    for (const std::wstring& name : CardFiles()) contents[name] = fw::test::ReadFileBytes(L"C:\\" + name);
    return contents;
  }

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

  std::wstring m_name, m_folder, m_twain, m_driverLibrary;
  std::string m_drives;
  std::vector<std::wstring> m_cardFilesBefore;
};

}  // namespace fw_e2e
