// A shipped updater started any way a user or another program may start it: the tool reads its
// own file from the system, so however the command line names it (a bare name typed in a
// prompt, a path relative to another folder, a name that is not its own) it unpacks itself and
// relaunches its copy; and -zip copies the running program, whatever its command line says.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../windows/extraction_folders.h"
#include "../windows/test_files.h"
#include "pe/certificate_table.h"
#include "process.h"
#include "product_files.h"
#include "updater_start.h"
#include "win/handles.h"
#include "window_finder.h"

namespace {

using fw::test::Exists;
using fw::test::ListTree;
using fw::test::ReadFileBytes;
using fw::test::RemoveTree;
using Chars = std::vector<char>;

using fw_e2e::FwExe;
using fw_e2e::FwFolder;

std::wstring WorkFolder(const std::wstring& name) {
  const std::wstring root = fw_e2e::ExecutableDirectory() + L"\\start-paths";
  ::CreateDirectoryW(root.c_str(), nullptr);
  RemoveTree(root + L"\\" + name);
  ::CreateDirectoryW((root + L"\\" + name).c_str(), nullptr);
  return root + L"\\" + name;
}

// A process started as a starter starts it, with everything it starts in turn (the relaunched
// copy, a window shown by mistake) in a job that ends them all when the test is done.
struct Started {
  fw::KernelHandle process;
  fw::KernelHandle job;
  explicit operator bool() const { return process.IsValid(); }
};

// CreateProcessW as a starter calls it: `application` may be null, `commandLine` says what it
// likes.
Started StartProcess(const wchar_t* application, std::wstring commandLine, const std::wstring& folder) {
  Started started;
  started.job.Reset(::CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!started.job ||
      !::SetInformationJobObject(started.job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits)))
    return started;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(application, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        folder.c_str(), &startup, &info))
    return started;
  started.process.Reset(info.hProcess);
  ::AssignProcessToJobObject(started.job.Get(), info.hProcess);
  ::ResumeThread(info.hThread);
  ::CloseHandle(info.hThread);
  return started;
}

// The test process's current folder for a scope.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::wstring& folder) {
    wchar_t saved[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, saved);
    m_saved = saved;
    ::SetCurrentDirectoryW(folder.c_str());
  }
  ~ScopedCurrentFolder() { ::SetCurrentDirectoryW(m_saved.c_str()); }

 private:
  std::wstring m_saved;
};

TEST(StartPaths, HoweverItsCommandLineNamesItTheUpdaterUnpacksAndRelaunches) {
  struct Case {
    const wchar_t* name;
    // Starts the updater in `folder`\sub\Updater.exe; the other folder given is not the updater's.
    std::function<Started(const std::wstring& folder, const std::wstring& elsewhere)> start;
    bool exitCodeIsTheUpdaters;
  };
  const Case cases[] = {
      // Typed in a command prompt opened in its folder: the command line says "Updater".
      {L"bare-name",
       [](const std::wstring& folder, const std::wstring&) {
         return StartProcess(nullptr, L"cmd.exe /c Updater", folder + L"\\sub");
       },
       false},
      // A path relative to the starter's folder, the updater's current folder another one.
      {L"relative-path",
       [](const std::wstring& folder, const std::wstring& elsewhere) {
         const ScopedCurrentFolder starterFolder(folder);
         return StartProcess(nullptr, L"sub\\Updater.exe", elsewhere);
       },
       true},
      // A starter that names another program on the command line.
      {L"another-name",
       [](const std::wstring& folder, const std::wstring& elsewhere) {
         return StartProcess((folder + L"\\sub\\Updater.exe").c_str(), L"\"C:\\windows\\notepad.exe\"", elsewhere);
       },
       true},
  };
  for (const Case& c : cases) {
    const std::string what = fw::test::Narrow(c.name);
    const std::wstring folder = WorkFolder(c.name);
    ::CreateDirectoryW((folder + L"\\sub").c_str(), nullptr);
    ASSERT_FALSE(fw_e2e::WriteShippedUpdater(folder + L"\\sub").empty()) << what;
    const std::wstring elsewhere = folder + L"\\elsewhere";
    ::CreateDirectoryW(elsewhere.c_str(), nullptr);
    const std::wstring temp = folder + L"\\temp";
    ::CreateDirectoryW(temp.c_str(), nullptr);
    const fw::test::ScopedTempFolder useTemp(temp);

    Started starter = c.start(folder, elsewhere);
    ASSERT_TRUE(starter) << what << ": not started, error " << ::GetLastError();

    HWND window = fw_e2e::WaitForCopysLanguageWindow(FwFolder() + L"\\Data\\info.ini");
    fw_e2e::StrayProcessGuard copy{window ? fw_e2e::WindowProcessId(window) : 0};
    ASSERT_NE(window, nullptr) << what << ": no copy showed the language window";
    const std::wstring extracted = fw_e2e::RunsExtractionFolder();
    EXPECT_EQ(ReadFileBytes(extracted + L"\\FW.exe"), ReadFileBytes(FwExe())) << what;
    EXPECT_EQ(ListTree(extracted + L"\\Data"), ListTree(FwFolder() + L"\\Data")) << what;
    // Nothing went where the command line's own name would have pointed, nor into %TEMP%.
    EXPECT_TRUE(ListTree(elsewhere).empty()) << what;
    EXPECT_TRUE(ListTree(temp).empty()) << what;
    fw_e2e::CancelCopy(window);
    // The updater (or whatever started it) ends once the copy has ended.
    ASSERT_EQ(::WaitForSingleObject(starter.process.Get(), fw_e2e::kUpdaterTimeoutMs), WAIT_OBJECT_0) << what;
    DWORD exitCode = 999;
    ::GetExitCodeProcess(starter.process.Get(), &exitCode);
    if (c.exitCodeIsTheUpdaters) {
      EXPECT_EQ(exitCode, 0u) << what;
    }
  }
}

TEST(StartPaths, TheBuilderCopiesTheRunningProgramWhateverItsCommandLineSays) {
  const std::wstring folder = WorkFolder(L"builder-another-name");
  const std::wstring output = folder + L"\\Updater.exe";
  // The first word names a program that exists, but is not the one running.
  Started builder = StartProcess(
      FwExe().c_str(), fw_e2e::JoinCommandLine({L"C:\\windows\\notepad.exe", L"-zip", FwFolder() + L"\\Data", output}),
      folder);
  ASSERT_TRUE(builder) << ::GetLastError();
  ASSERT_EQ(::WaitForSingleObject(builder.process.Get(), fw_e2e::kUpdaterTimeoutMs), WAIT_OBJECT_0);
  DWORD exitCode = 999;
  ::GetExitCodeProcess(builder.process.Get(), &exitCode);
  EXPECT_EQ(exitCode, 0u);
  // No model folder: the tool's own image, byte for byte but for the cleared signature fields,
  // then the archive.
  const Chars built = ReadFileBytes(output);
  Chars tool = ReadFileBytes(FwExe());
  ASSERT_TRUE(fw::ClearSignatureFields(reinterpret_cast<std::uint8_t*>(tool.data()), tool.size()));
  ASSERT_GT(built.size(), tool.size());
  EXPECT_TRUE(std::equal(tool.begin(), tool.end(), built.begin()));
}

}  // namespace
