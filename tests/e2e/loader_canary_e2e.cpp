// Nothing is loaded from the program's folder: each start is traced once by Wine's loader
// (WINEDEBUG=+loaddll), then started again from a folder that holds a canary library under
// every name the trace showed. A canary that is loaded leaves a marker beside itself, and the
// loader's trace shows it as a native library of that folder.
//
// Wine writes its trace to the Unix standard error it inherited, never to a redirected
// handle, so CTest starts this binary with its standard error appended to a file and names the
// file in FW_LOADER_TRACE (test e2e_loader_canary); without it the test is skipped.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../windows/test_files.h"
#include "dialog_actions.h"
#include "process.h"
#include "product_files.h"
#include "system_section_text.h"
#include "text/wide_text.h"
#include "win/text_conversion.h"
#include "window_finder.h"

namespace {

constexpr DWORD kStartTimeoutMs = 240000;
constexpr wchar_t kMarkerSuffix[] = L".loaded";

using fw::LowerText;
using fw::test::Narrow;

std::wstring TraceFile() { return fw_e2e::PathFromEnvironment(L"FW_LOADER_TRACE"); }
std::wstring Canary() { return fw_e2e::ProductFolder() + L"tests\\sim\\drivers\\loader-canary\\loader_canary.dll"; }

std::wstring Lower(const std::wstring& text) { return fw::LowerText(text); }

// One library the loader mapped: its path as the loader found it and whether it mapped that
// file ("native") or its own built-in library of that name ("builtin").
struct Loaded {
  std::wstring path;
  bool native = false;
  std::wstring Name() const { return path.substr(path.find_last_of(L'\\') + 1); }
};

// The "Loaded" lines that processes wrote to the trace after `offset` bytes.
std::vector<Loaded> LoadedSince(size_t offset) {
  const std::string trace = fw::test::ReadText(TraceFile());
  std::vector<Loaded> loaded;
  constexpr char kLoaded[] = "Loaded L\"";
  for (size_t at = trace.find(kLoaded, std::min(offset, trace.size())); at != std::string::npos;
       at = trace.find(kLoaded, at + 1)) {
    const size_t begin = at + sizeof(kLoaded) - 1;
    const size_t end = trace.find('"', begin);
    const size_t lineEnd = trace.find('\n', begin);
    if (end == std::string::npos || end > lineEnd) continue;
    Loaded entry;
    // The path is UTF-8 with its backslashes doubled.
    std::string path = trace.substr(begin, end - begin);
    for (size_t slash = 0; (slash = path.find("\\\\", slash)) != std::string::npos; ++slash) path.erase(slash, 1);
    entry.path = fw::CodePageToWide(CP_UTF8, path);
    entry.native = trace.substr(end, lineEnd - end).find(": native") != std::string::npos;
    loaded.push_back(entry);
  }
  return loaded;
}

size_t TraceSize() { return fw::test::ReadText(TraceFile()).size(); }

// One start of the tool from `folder`, ended as a user would end it.
struct Start {
  const char* what;
  std::wstring program;                             // in the folder
  std::vector<std::wstring> arguments;              // after the program
  std::function<void(const fw_e2e::Process&)> end;  // waits for the window it shows and closes it
};

// Runs `start` with the loader trace on and returns what its processes loaded.
std::vector<Loaded> TracedRun(const std::wstring& folder, const Start& start) {
  const size_t before = TraceSize();
  ::SetEnvironmentVariableW(L"WINEDEBUG", L"+loaddll");
  std::vector<std::wstring> commandLine = {folder + L"\\" + start.program};
  commandLine.insert(commandLine.end(), start.arguments.begin(), start.arguments.end());
  fw_e2e::StartOptions options;
  options.workingDirectory = folder;  // the current folder is the program's, as from Explorer
  auto process = fw_e2e::Process::Start(fw_e2e::JoinCommandLine(commandLine), options);
  ::SetEnvironmentVariableW(L"WINEDEBUG", L"-all");
  if (!process) {
    ADD_FAILURE() << start.what << ": cannot start";
    return {};
  }
  start.end(*process);
  return LoadedSince(before);
}

// Closes the window of `caption` that a process of the run shows (the relaunched copy, for a
// shipped updater), and waits for that process to end.
void CloseWindowOf(const std::wstring& caption, int button) {
  fw_e2e::WindowQuery query;
  query.className = L"#32770";
  query.captionEquals = caption;
  HWND window = fw_e2e::WaitForWindow(query, kStartTimeoutMs);
  fw_e2e::StrayProcessGuard owner{window ? fw_e2e::WindowProcessId(window) : 0};
  ASSERT_NE(window, nullptr) << "no window captioned " << Narrow(caption);
  if (button == IDCANCEL)
    fw_e2e::PressEscape(window);
  else
    fw_e2e::ClickButton(window, button);
  fw::KernelHandle process(::OpenProcess(SYNCHRONIZE, FALSE, owner.id));
  if (process) {
    EXPECT_EQ(::WaitForSingleObject(process.Get(), kStartTimeoutMs), WAIT_OBJECT_0);
  }
}

std::vector<std::wstring> Markers(const std::wstring& folder) {
  std::vector<std::wstring> markers;
  for (const auto& [relative, bytes] : fw::test::ListTree(folder))
    if (relative.size() > 7 && relative.compare(relative.size() - 7, 7, kMarkerSuffix) == 0)
      markers.push_back(relative);
  return markers;
}

TEST(LoaderCanary, NoLibraryComesFromTheProgramsFolderWhateverTheStart) {
  if (TraceFile().empty()) GTEST_SKIP() << "FW_LOADER_TRACE names no trace file (run the e2e_loader_canary test)";
  ASSERT_TRUE(fw::test::Exists(Canary())) << Narrow(Canary());
  const std::wstring work = fw_e2e::ExecutableDirectory() + L"\\loader-canary";
  const std::wstring languageCaption = fw_e2e::SystemSectionText(fw_e2e::FwFolder() + L"\\Data\\info.ini", L"IDS35");
  ASSERT_FALSE(languageCaption.empty());

  const Start starts[] = {
      // A shipped updater unpacks itself into %TEMP% and its copy shows the language window.
      {"shipped updater",
       L"Updater.exe",
       {},
       [&](const fw_e2e::Process& updater) {
         CloseWindowOf(languageCaption, IDCANCEL);
         EXPECT_TRUE(updater.WaitForExit(kStartTimeoutMs));
       }},
      // The tool with its package beside it, as the copy starts: the guided run.
      {"guided run",
       L"FW.exe",
       {L"-quorvel"},
       [&](const fw_e2e::Process&) { CloseWindowOf(languageCaption, IDCANCEL); }},
      // The tool alone: the main window with its list view and image list.
      {"main window", L"FW.exe", {}, [&](const fw_e2e::Process&) { CloseWindowOf(L"Quorvel Firmware Tool", IDOK); }},
  };
  for (const Start& start : starts) {
    SCOPED_TRACE(start.what);
    const std::wstring folder = work + L"\\" + fw::CodePageToWide(CP_UTF8, start.what);
    fw::test::RemoveTree(folder);
    ::CreateDirectoryW(work.c_str(), nullptr);
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    fw::test::RemoveTree(folder + L"-temp");
    ASSERT_TRUE(::CreateDirectoryW((folder + L"-temp").c_str(), nullptr));
    const fw::test::ScopedTempFolder temp(folder + L"-temp");
    if (start.program == L"Updater.exe") {
      ASSERT_EQ(fw_e2e::WriteShippedUpdater(folder), folder + L"\\Updater.exe");
    } else {
      ASSERT_TRUE(::CopyFileW(fw_e2e::FwExe().c_str(), (folder + L"\\FW.exe").c_str(), FALSE));
      if (!start.arguments.empty()) fw::test::CopyTree(fw_e2e::FwFolder() + L"\\Data", folder + L"\\Data");
    }

    // What the start loads, with nothing planted.
    std::set<std::wstring> names;
    for (const Loaded& loaded : TracedRun(folder, start))
      if (Lower(loaded.Name()) != Lower(start.program)) names.insert(Lower(loaded.Name()));
    ASSERT_GT(names.size(), 3u) << "the trace holds no loads: is WINEDEBUG passed on to the program?";

    // A canary for every one of them beside the program.
    for (const std::wstring& name : names) {
      if (name.size() >= 4 && name.compare(name.size() - 4, 4, L".exe") == 0) continue;  // other programs
      ASSERT_TRUE(::CopyFileW(Canary().c_str(), (folder + L"\\" + name).c_str(), FALSE)) << Narrow(name);
    }
    std::vector<std::wstring> fromFolder;
    std::vector<std::wstring> canariesLoaded;
    const std::wstring prefix = Lower(folder + L"\\");
    for (const Loaded& loaded : TracedRun(folder, start)) {
      if (Lower(loaded.path).rfind(prefix, 0) != 0 || Lower(loaded.Name()) == Lower(start.program)) continue;
      (loaded.native ? canariesLoaded : fromFolder).push_back(loaded.Name());
    }
    EXPECT_EQ(Markers(folder), std::vector<std::wstring>{});
    EXPECT_EQ(canariesLoaded, std::vector<std::wstring>{});
    // Names Wine looked up in the folder but served from its own libraries: its loader searches
    // the program's folder first and follows neither the load configuration nor the system's
    // known libraries. Printed for the record; no canary's code ran for them.
    std::string seen;
    for (const std::wstring& name : fromFolder) seen += " " + Narrow(name);
    std::printf("[%s] %zu libraries loaded; found in the program's folder, served built-in:%s\n", start.what,
                names.size(), seen.empty() ? " none" : seen.c_str());
  }
}

}  // namespace
