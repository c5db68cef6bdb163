// A shipped updater (FW.exe with the sample package's archive behind it) started without
// arguments: it shows no window, unpacks itself into %TEMP%\ZAA_FW, deletes its temporary
// archive and relaunches the copy, which shows the language window. One run checks all of it,
// since every start of FW.exe costs a minute under emulated Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "../windows/folder_link.h"
#include "../windows/test_files.h"
#include "dialog_actions.h"
#include "package/zip_helper.h"
#include "process.h"
#include "product_files.h"
#include "system_section_text.h"
#include "screenshot.h"
#include "window_finder.h"

namespace {

constexpr DWORD kStartTimeoutMs = 300000;

using fw::test::Exists;
using fw::test::ListTree;
using fw::test::ReadFileBytes;
using fw::test::WriteFileBytes;
using fw::test::WriteText;

using fw_e2e::FwExe;
using fw_e2e::FwFolder;

std::wstring SystemSectionText(const wchar_t* key) {
  return fw_e2e::SystemSectionText(FwFolder() + L"\\Data\\info.ini", key);
}

using fw_e2e::StrayProcessGuard;

TEST(SelfExtract, TheShippedUpdaterUnpacksItselfAndTheCopyShowsTheLanguageWindow) {
  // A private %TEMP% for the updater and the copy it starts (both inherit it). The folder_links
  // fixture has put an earlier extraction folder there, with a link to a folder outside whose
  // content must survive the clean-up (Wine cannot make the link itself).
  const std::wstring work = fw_e2e::ExecutableDirectory() + L"\\self-extract";
  const std::wstring temp = work + L"\\temp";
  const std::wstring outside = work + L"\\outside";
  const std::wstring earlier = temp + L"\\ZAA_FW";
  ASSERT_TRUE(Exists(outside + L"\\keep.txt")) << "run the folder_links_for_e2e fixture first";
  for (const std::wstring& file : {temp + L"\\package.zip", work + L"\\Updater.exe"}) DeleteFileW(file.c_str());
  const fw::test::ScopedTempFolder useTemp(temp);

  // The shipped updater: FW.exe followed by the archive of the Data folder beside it.
  const std::wstring updater = fw_e2e::WriteShippedUpdater(work);
  ASSERT_FALSE(updater.empty());

  // What an earlier run left besides the link: read-only files.
  CreateDirectoryW((earlier + L"\\Data").c_str(), nullptr);
  ASSERT_TRUE(WriteText(earlier + L"\\Data\\old.ini", "old"));
  ASSERT_TRUE(WriteText(earlier + L"\\FW.exe", "old program"));
  SetFileAttributesW((earlier + L"\\Data\\old.ini").c_str(), FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW((earlier + L"\\FW.exe").c_str(), FILE_ATTRIBUTE_READONLY);
  const std::wstring link = fw::test::FolderLinkInside(earlier, L"link", outside);
  ASSERT_FALSE(link.empty()) << "no junction could be made and no host link is there";
  ASSERT_TRUE(Exists(link + L"\\keep.txt"));

  auto extractor = fw_e2e::Process::Start(fw_e2e::QuoteArgument(updater));
  ASSERT_TRUE(extractor);
  bool extractorShowedWindow = false;
  const DWORD deadline = GetTickCount() + kStartTimeoutMs;
  while (!extractor->WaitForExit(100) && GetTickCount() < deadline)
    extractorShowedWindow = extractorShowedWindow || !fw_e2e::TopLevelWindows(extractor->Id()).empty();
  ASSERT_FALSE(extractor->IsRunning());
  EXPECT_FALSE(extractorShowedWindow);
  EXPECT_EQ(extractor->ExitCode(), std::optional<DWORD>(0));  // the copy was started

  // The relaunched copy: a dialog of another process, captioned with the language window's text.
  const std::wstring caption = SystemSectionText(L"IDS35");
  ASSERT_FALSE(caption.empty());
  fw_e2e::WindowQuery query;
  query.className = L"#32770";
  query.captionEquals = caption;
  HWND window = fw_e2e::WaitForWindow(query, kStartTimeoutMs);
  StrayProcessGuard copyProcess{window ? fw_e2e::WindowProcessId(window) : 0};
  ASSERT_NE(window, nullptr) << "the relaunched copy showed no language window";
  EXPECT_NE(copyProcess.id, extractor->Id());
  CreateDirectoryW((fw_e2e::ExecutableDirectory() + L"\\e2e-screenshots").c_str(), nullptr);
  fw_e2e::SaveWindowScreenshot(window, fw_e2e::ExecutableDirectory() + L"\\e2e-screenshots\\self-extract-language.png");

  // The extraction folder: the program image alone, the Data tree beside it, nothing old.
  EXPECT_EQ(ReadFileBytes(earlier + L"\\FW.exe"), ReadFileBytes(FwExe()));
  EXPECT_EQ(ListTree(earlier + L"\\Data"), ListTree(FwFolder() + L"\\Data"));
  EXPECT_FALSE(Exists(earlier + L"\\Data\\old.ini"));
  // The link itself goes where the system can remove a link without touching its target; Wine
  // cannot (see DeleteFolderTree), so there it stays.
  EXPECT_EQ(Exists(link), fw::test::RunningUnderWine());
  EXPECT_EQ(ReadFileBytes(outside + L"\\keep.txt"), (std::vector<char>{'n', 'o', 't', ' ', 'o', 'u', 'r', 's'}));
  EXPECT_TRUE(Exists(outside + L"\\sub\\keep2.txt"));
  EXPECT_TRUE(Exists(outside + L"-empty"));
  // The temporary archive is gone: only the extraction folder is left in %TEMP%.
  for (const auto& [path, bytes] : ListTree(temp)) EXPECT_EQ(path.rfind(L"ZAA_FW\\", 0), 0u);

  ASSERT_TRUE(fw_e2e::PressEscape(window));
  HANDLE copy = OpenProcess(SYNCHRONIZE, FALSE, copyProcess.id);
  if (copy) {
    EXPECT_EQ(WaitForSingleObject(copy, kStartTimeoutMs), WAIT_OBJECT_0);
    CloseHandle(copy);
  }
}

}  // namespace
