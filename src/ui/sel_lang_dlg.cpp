#include "ui/sel_lang_dlg.h"

#include "catalogue/catalogue.h"
#include "ui/list_accessibility.h"
#include "ui/resources/resource.h"

namespace fw {
namespace {

struct LanguageEntry {
  const wchar_t* key;
  std::uint16_t lcid;
};

// The list's order; names come from the catalogue, the data is the section's LCID.
constexpr LanguageEntry kLanguages[] = {
    {L"IDS8", 1033},  {L"IDS11", 1041}, {L"IDS13", 1036}, {L"IDS14", 1031}, {L"IDS16", 1040}, {L"IDS15", 3082},
    {L"IDS23", 1043}, {L"IDS33", 2070}, {L"IDS28", 2068}, {L"IDS31", 1053}, {L"IDS22", 1030},
};

}  // namespace

CSelLangDlg::CSelLangDlg() : CDialog(IDD_SELLANG_DIALOG) {}

BOOL CSelLangDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(GetCatalogueText(L"IDS35"));
  SetDlgItemText(IDOK, GetCatalogueText(L"IDS6"));
  m_listLanguages.Attach(GetDlgItem(IDC_LIST));
  for (const LanguageEntry& language : kLanguages) {
    m_listLanguages.AddString(GetCatalogueText(language.key));
    m_listLanguages.SetItemData(m_listLanguages.GetCount() - 1, language.lcid);
  }
  m_listLanguages.SetCurSel(0);  // English first, whatever the system language
  m_listAccess.Bind(m_listLanguages.GetSafeHwnd(),
                    MakeListBoxSource(m_listLanguages.GetSafeHwnd(), GetCatalogueText(L"IDS35")));
  return TRUE;
}

void CSelLangDlg::OnOK() {
  m_wSelLangId = static_cast<std::uint16_t>(m_listLanguages.GetItemData(m_listLanguages.GetCurSel()));
  EndDialog(IDOK);
}

bool ChooseLanguage() {
  CSelLangDlg dialog;
  if (dialog.DoModal() != IDOK) return false;
  SetCatalogueSection(dialog.m_wSelLangId);
  return true;
}

}  // namespace fw
