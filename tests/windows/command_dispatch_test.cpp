// Which entry each command line reaches, split by the real CommandLineToArgvW.
#include <gtest/gtest.h>

#include "app/command_dispatch.h"
#include "app/fw_app.h"
#include "app/run_mode.h"
#include "base/product_version.h"
#include "journal_watch.h"
#include "text/command_line_text.h"

namespace {

struct Recorder {
  std::vector<std::wstring> calls;
  bool packageAppended = false;
  bool relaunched = false;

  fw::ModeEntries Entries() {
    fw::ModeEntries entries;
    // The file that runs, whatever the command line calls it.
    entries.ownProgramPath = [] { return std::wstring(L"D:\\Run\\Updater.exe"); };
    entries.runGuidedUpdate = [this](fw::CKX_FWApp&) { calls.push_back(L"guided"); };
    entries.runDeviceList = [this] { calls.push_back(L"device list"); };
    entries.hasAppendedPackage = [this](const std::wstring& exe) {
      calls.push_back(L"has package " + exe);
      return packageAppended;
    };
    entries.extractAndRelaunch = [this](const std::wstring& exe) {
      calls.push_back(L"extract " + exe);
      return relaunched;
    };
    entries.buildPackageExecutable = [this](const std::wstring& exe, const std::wstring& data,
                                            const std::wstring& out) {
      calls.push_back(L"build " + exe + L"|" + data + L"|" + out);
      return true;
    };
    entries.runQuietUpdate = [this] {
      calls.push_back(L"quiet");
      return quietCode;
    };
    entries.writeInventoryReport = [this](const std::wstring& file) {
      calls.push_back(L"report " + file);
      return 0;
    };
    entries.extractAndRunCopy = [this](const std::wstring& exe, const std::vector<std::wstring>& arguments) {
      std::wstring call = L"extract and wait " + exe;
      for (const std::wstring& argument : arguments) call += L"|" + argument;
      calls.push_back(call);
      return copyCode;
    };
    entries.showStartText = [this](const std::wstring& text) {
      calls.push_back(L"show " + text.substr(0, text.find(L'\r')));
      shown = text;
    };
    return entries;
  }
  std::wstring shown;
  int quietCode = 0;
  int copyCode = 0;
};

std::wstring FullPath(const wchar_t* path) {
  wchar_t full[MAX_PATH] = {};
  ::GetFullPathNameW(path, MAX_PATH, full, nullptr);
  return full;
}

TEST(CommandDispatch, EachCommandLineReachesItsEntryAndNothingElse) {
  struct Case {
    const wchar_t* commandLine;
    bool packageAppended;
    bool handled;
    std::vector<std::wstring> calls;
  };
  const Case cases[] = {
      // No arguments: the package test and the extraction read the running file, never the
      // first word as typed (a bare name, a relative path, another program's name).
      {L"\"C:\\Program Files\\Quorvel\\FW.exe\"", false, false, {L"has package D:\\Run\\Updater.exe"}},
      {L"FW", false, false, {L"has package D:\\Run\\Updater.exe"}},
      {L"Updater", true, true, {L"has package D:\\Run\\Updater.exe", L"extract D:\\Run\\Updater.exe"}},
      {L"..\\Run\\Updater.exe", true, true, {L"has package D:\\Run\\Updater.exe", L"extract D:\\Run\\Updater.exe"}},
      {L"C:\\Temp\\Other.exe", true, true, {L"has package D:\\Run\\Updater.exe", L"extract D:\\Run\\Updater.exe"}},
      {L"FW.exe -run", false, true, {L"device list"}},
      {L"FW.exe -quorvel", false, true, {L"guided"}},
      {L"FW.exe \"-quorvel\"", false, true, {L"guided"}},
      {L"FW.exe -zip \"C:\\My Data\\Data\" \"D:\\out dir\\Updater.exe\"",
       false,
       true,
       {L"build D:\\Run\\Updater.exe|C:\\My Data\\Data|D:\\out dir\\Updater.exe"}},
      {L"FW.exe -run x", true, true, {}},
      {L"FW.exe -quorvel x", true, true, {}},
      {L"FW.exe -RUN", true, true, {}},
      {L"FW.exe -run2", true, true, {}},
      {L"FW.exe -Zip a b", true, true, {}},
      {L"FW.exe -zip a", true, true, {}},
      {L"FW.exe -zip a b c", true, true, {}},
      {L"FW.exe \"-run x\"", true, true, {}},
      // The unattended modes.
      // FW.exe runs the quiet update itself; a shipped updater (and whatever file holds a
      // package) unpacks and waits for its copy, as for -quiet.
      {L"FW.exe -quorvel -quiet", false, true, {L"has package D:\\Run\\Updater.exe", L"quiet"}},
      {L"Updater.exe -quorvel -quiet",
       true,
       true,
       {L"has package D:\\Run\\Updater.exe", L"extract and wait D:\\Run\\Updater.exe|-quorvel|-quiet"}},
      {L"Updater.exe -quorvel /QUIET",
       true,
       true,
       {L"has package D:\\Run\\Updater.exe", L"extract and wait D:\\Run\\Updater.exe|-quorvel|-quiet"}},
      {L"Updater.exe /quiet",
       true,
       true,
       {L"has package D:\\Run\\Updater.exe", L"extract and wait D:\\Run\\Updater.exe|-quorvel|-quiet"}},
      {L"Updater.exe -Quiet",
       true,
       true,
       {L"has package D:\\Run\\Updater.exe", L"extract and wait D:\\Run\\Updater.exe|-quorvel|-quiet"}},
      {L"FW.exe /REPORT r.json", false, true, {L"has package D:\\Run\\Updater.exe", L"report r.json"}},
      // Help and version read no file.
      {L"Updater.exe /?", true, true, {L"show Quorvel Firmware Tool " FW_PRODUCT_VERSION_TEXT}},
      {L"Updater.exe --help", true, true, {L"show Quorvel Firmware Tool " FW_PRODUCT_VERSION_TEXT}},
      {L"Updater.exe --version", true, true, {L"show Quorvel Firmware Tool " FW_PRODUCT_VERSION_TEXT}},
      {L"Updater.exe /S", true, true, {}},
      {L"Updater.exe -quiet -report r.json", true, true, {}},
      {L"Updater.exe -quiet extra", true, true, {}},
      {L"Updater.exe -quiet",
       true,
       true,
       {L"has package D:\\Run\\Updater.exe", L"extract and wait D:\\Run\\Updater.exe|-quorvel|-quiet"}},
      {L"FW.exe -quiet", false, true, {L"has package D:\\Run\\Updater.exe"}},
      {L"FW.exe -report \"my report.json\"",
       false,
       true,
       {L"has package D:\\Run\\Updater.exe", L"report my report.json"}},
      // An updater's copy may run in another folder: it gets the path as the updater reads it.
      {L"Updater.exe -report \"my report.json\"",
       true,
       true,
       {L"has package D:\\Run\\Updater.exe",
        L"extract and wait D:\\Run\\Updater.exe|-report|" + FullPath(L"my report.json")}},
      {L"Updater.exe -report C:\\Reports\\r.json",
       true,
       true,
       {L"has package D:\\Run\\Updater.exe", L"extract and wait D:\\Run\\Updater.exe|-report|C:\\Reports\\r.json"}},
      {L"FW.exe -quorvel -quiet x", true, true, {}},
      {L"FW.exe -quiet -quorvel", true, true, {}},
      {L"FW.exe -report", true, true, {}},
  };
  fw::CKX_FWApp app;
  for (const Case& c : cases) {
    Recorder recorder;
    recorder.packageAppended = c.packageAppended;
    EXPECT_EQ(fw::DispatchCommandLine(app, c.commandLine, recorder.Entries()), c.handled) << c.commandLine;
    EXPECT_EQ(recorder.calls, c.calls) << c.commandLine;
  }
}

}  // namespace

namespace {

TEST(CommandDispatch, TheBuildersExitCodeTellsWhetherTheOutputWasWritten) {
  for (bool written : {true, false}) {
    fw::CKX_FWApp app;
    Recorder recorder;
    fw::ModeEntries entries = recorder.Entries();
    entries.buildPackageExecutable = [written](const std::wstring&, const std::wstring&, const std::wstring&) {
      return written;
    };
    EXPECT_TRUE(fw::DispatchCommandLine(app, L"FW.exe -zip Data out.exe", entries));
    EXPECT_EQ(app.GetExitCode(), written ? 0 : 1);
  }
  fw::CKX_FWApp app;
  Recorder recorder;
  fw::DispatchCommandLine(app, L"FW.exe -run", recorder.Entries());
  EXPECT_EQ(app.GetExitCode(), 0);
}

TEST(CommandDispatch, TheUnattendedModesEndWithTheirOwnOrTheCopysExitCode) {
  struct Case {
    const wchar_t* commandLine;
    bool packageAppended;
    int expected;
  };
  const Case cases[] = {
      {L"FW.exe -quorvel -quiet", false, 4},  // the quiet run's code
      {L"Updater.exe -quiet", true, 3},       // the copy's code
      {L"Updater.exe -report r.json", true, 3},
      {L"FW.exe -quiet", false, 1},  // nothing to unpack: never taken for done
      {L"FW.exe -report r.json", false, 0},
  };
  for (const Case& c : cases) {
    fw::CKX_FWApp app;
    Recorder recorder;
    recorder.packageAppended = c.packageAppended;
    recorder.quietCode = 4;
    recorder.copyCode = 3;
    EXPECT_TRUE(fw::DispatchCommandLine(app, c.commandLine, recorder.Entries()));
    EXPECT_EQ(app.GetExitCode(), c.expected) << c.commandLine;
  }
}

// A command line not understood still shows nothing and starts nothing, but ends with its own
// exit code and says in the journal what was not understood. Help and version end with 0.
TEST(CommandDispatch, ACommandLineNotUnderstoodEndsWithItsCodeAndAJournalLine) {
  struct Case {
    const wchar_t* commandLine;
    int exitCode;
    const char* journal;  // a part of its line, or nothing
  };
  const Case cases[] = {
      {L"Updater.exe /S", 1639, "\tsource=start-up\twhat=command line not understood: the switch is not known"},
      {L"Updater.exe -quiet -report r.json", 1639,
       "-quiet takes no further argument (arguments: -quiet -report r.json)"},
      {L"Updater.exe -quiet extra", 1639, "-quiet takes no further argument (arguments: -quiet extra)"},
      {L"FW.exe -report", 1639, "-report takes one file name (arguments: -report)\terror=0 no system error\r"},
      {L"FW.exe -zip", 1639, "-zip takes a Data folder and an output file (arguments: -zip)"},
      {L"FW.exe -RUN", 1639, "-run is written in lower case with one hyphen (arguments: -RUN)"},
      {L"FW.exe \"\"", 1639, "the switch is not known (see --help) (arguments: \"\")"},
      // Understood, but the report's path resolves to nothing: the copy is never started.
      {L"Updater.exe -report \"\"", 1,
       "\tsource=inventory report\twhat=the report path \"\" does not resolve to a full path\terror=123 "},
      {L"FW.exe /?", 0, nullptr},
      {L"FW.exe --version", 0, nullptr},
  };
  for (const Case& c : cases) {
    fw::CKX_FWApp app;
    Recorder recorder;
    recorder.packageAppended = true;
    const fw::test::JournalWatch journal;
    EXPECT_TRUE(fw::DispatchCommandLine(app, c.commandLine, recorder.Entries())) << c.commandLine;
    EXPECT_EQ(app.GetExitCode(), c.exitCode) << c.commandLine;
    if (c.journal)
      EXPECT_TRUE(journal.HasLineWith({"\tfailure\t", c.journal})) << journal.Added();
    else
      EXPECT_EQ(journal.Added(), "");
  }
}

// The usage names every command line and every exit code of the unattended modes.
TEST(CommandDispatch, TheUsageNamesEachCommandLineAndExitCode) {
  fw::CKX_FWApp app;
  Recorder recorder;
  fw::DispatchCommandLine(app, L"FW.exe -h", recorder.Entries());
  for (const wchar_t* part :
       {L"-quorvel", L"-run", L"-zip DATA OUT.exe", L"-quorvel -quiet", L"-quiet", L"-report FILE", L"--version",
        L"\r\n  0 ", L"\r\n  1 ", L"\r\n  2 ", L"\r\n  3 ", L"\r\n  4 ", L"\r\n  5 ", L"\r\n  1618 ", L"\r\n  1639 "})
    EXPECT_NE(recorder.shown.find(part), std::wstring::npos) << std::string(part, part + wcslen(part));
  Recorder version;
  fw::DispatchCommandLine(app, L"FW.exe --version", version.Entries());
  EXPECT_EQ(version.shown, L"Quorvel Firmware Tool " FW_PRODUCT_VERSION_TEXT);
}

// What the tool hands its copy is read back unchanged by the system's own splitting.
TEST(CommandDispatch, ArgumentsForTheCopyReadBackUnchanged) {
  const std::vector<std::wstring> arguments = {
      L"C:\\T\\FW.exe", L"-report", L"C:\\My Reports\\", L"a\"b", L"", L"x\\\\\"y z", L"\\\\server\\share\\r.json"};
  EXPECT_EQ(fw::SplitCommandLine(fw::JoinCommandArguments(arguments).c_str()), arguments);
}

TEST(CommandDispatch, ASelfExtractionThatStartedNoCopyEndsWithExitCodeOne) {
  for (bool relaunched : {true, false}) {
    fw::CKX_FWApp app;
    Recorder recorder;
    recorder.packageAppended = true;
    recorder.relaunched = relaunched;
    EXPECT_TRUE(fw::DispatchCommandLine(app, L"Updater.exe", recorder.Entries()));
    EXPECT_EQ(app.GetExitCode(), relaunched ? 0 : 1);
  }
}

}  // namespace
