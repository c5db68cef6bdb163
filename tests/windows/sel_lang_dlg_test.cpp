// The language selection window, created from its real template and driven in-process.
#include <gtest/gtest.h>
#include <windows.h>

#include "catalogue_state.h"
#include "catalogue/catalogue.h"
#include "dialog_driver.h"
#include "test_paths.h"
#include "ui/resources/resource.h"
#include "ui/sel_lang_dlg.h"

namespace {

using fw::test::DialogDriver;

struct Seen {
  std::wstring caption, okText;
  std::vector<std::wstring> names;
  std::vector<LRESULT> lcids;
  int selection = -2;
  bool cancelVisible = true;
};

Seen Observe(HWND dialog) {
  Seen seen;
  seen.caption = fw::test::WindowText(dialog);
  seen.okText = fw::test::WindowText(::GetDlgItem(dialog, IDOK));
  HWND list = ::GetDlgItem(dialog, IDC_LIST);
  seen.names = fw::test::ListBoxTexts(list);
  for (size_t i = 0; i < seen.names.size(); ++i) seen.lcids.push_back(::SendMessageW(list, LB_GETITEMDATA, i, 0));
  seen.selection = int(::SendMessageW(list, LB_GETCURSEL, 0, 0));
  seen.cancelVisible = ::IsWindowVisible(::GetDlgItem(dialog, IDCANCEL));
  return seen;
}

class SelLangDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::g_strInfoIniPath = fw::test::SampleDataFolder() + L"\\info.ini";
    fw::SetCatalogueSection(1031);  // as chosen from a German system
  }
  const fw::test::ScopedCatalogueState m_savedCatalogue;
};

TEST_F(SelLangDlgTest, ShowsTheSystemSectionTextsAndEnglishNamesWithEnglishPreselected) {
  // The window shows the section chosen before it; OK then changes the section.
  const std::wstring germanCaption = fw::GetCatalogueText(L"IDS35");
  const std::wstring germanOk = fw::GetCatalogueText(L"IDS6");
  Seen seen;
  DialogDriver driver([&](HWND dialog) {
    seen = Observe(dialog);
    ::SendMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  });
  EXPECT_TRUE(fw::ChooseLanguage());
  ASSERT_TRUE(driver.Ran());
  EXPECT_FALSE(driver.WatchdogFired());

  EXPECT_EQ(seen.caption, germanCaption);
  EXPECT_NE(seen.caption, L"Select Language");
  EXPECT_EQ(seen.okText, germanOk);
  const std::vector<std::wstring> names = {L"English", L"Japanese",   L"French",    L"German",  L"Italian", L"Spanish",
                                           L"Dutch",   L"Portuguese", L"Norwegian", L"Swedish", L"Danish"};
  const std::vector<LRESULT> lcids = {1033, 1041, 1036, 1031, 1040, 3082, 1043, 2070, 2068, 1053, 1030};
  EXPECT_EQ(seen.names, names);
  EXPECT_EQ(seen.lcids, lcids);
  EXPECT_EQ(seen.selection, 0);
  EXPECT_FALSE(seen.cancelVisible);
  EXPECT_EQ(fw::g_strLangSection, L"1033");  // OK at once picks English whatever the system language
}

TEST_F(SelLangDlgTest, OkSelectsTheChosenEntrysSection) {
  DialogDriver driver([](HWND dialog) {
    ::SendMessageW(::GetDlgItem(dialog, IDC_LIST), LB_SETCURSEL, 8, 0);  // Norwegian
    ::SendMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  });
  EXPECT_TRUE(fw::ChooseLanguage());
  EXPECT_EQ(fw::g_strLangSection, L"2068");
}

TEST_F(SelLangDlgTest, EscapeAndTheCloseBoxCancelAndLeaveTheSection) {
  struct Way {
    const char* name;
    void (*close)(HWND);
  };
  const Way ways[] = {
      {"escape", [](HWND dialog) { ::PostMessageW(::GetDlgItem(dialog, IDC_LIST), WM_KEYDOWN, VK_ESCAPE, 0); }},
      {"close box", [](HWND dialog) { ::PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  for (const Way& way : ways) {
    fw::SetCatalogueSection(1031);
    DialogDriver driver([&](HWND dialog) {
      ::SendMessageW(::GetDlgItem(dialog, IDC_LIST), LB_SETCURSEL, 1, 0);
      way.close(dialog);
    });
    EXPECT_FALSE(fw::ChooseLanguage()) << way.name;
    EXPECT_FALSE(driver.WatchdogFired()) << way.name;
    EXPECT_EQ(fw::g_strLangSection, L"1031") << way.name;
  }
}

TEST_F(SelLangDlgTest, MissingNameShowsAnEmptyEntryThatStillSelectsItsLanguage) {
  wchar_t folder[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"fw-sellang-test.ini";
  ::WritePrivateProfileStringW(L"1031", L"IDS8", L"English", path.c_str());
  fw::g_strInfoIniPath = path;  // everything but IDS8 is missing
  std::vector<std::wstring> names;
  DialogDriver driver([&](HWND dialog) {
    names = fw::test::ListBoxTexts(::GetDlgItem(dialog, IDC_LIST));
    ::SendMessageW(::GetDlgItem(dialog, IDC_LIST), LB_SETCURSEL, 1, 0);
    ::SendMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  });
  EXPECT_TRUE(fw::ChooseLanguage());
  ASSERT_EQ(names.size(), 11u);
  EXPECT_EQ(names[0], L"English");
  EXPECT_EQ(names[1], L"");
  EXPECT_EQ(fw::g_strLangSection, L"1041");
  ::DeleteFileW(path.c_str());
}

}  // namespace
