// The language selection window of the guided update.
#pragma once
#include <cstdint>

#include "win/accessible_binding.h"
#include "win/dialog.h"
#include "win/list_box.h"

namespace fw {

class CSelLangDlg : public CDialog {
 public:
  CSelLangDlg();
  std::uint16_t m_wSelLangId = 0;  // LCID of the chosen language, set by OK

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  CListBox m_listLanguages;
  AccessibleBinding m_listAccess;  // the list reads as the window's caption, its entries as their names
};

// Shows the window; on OK the chosen language becomes the catalogue section and the result is
// true. Escape or the close box set nothing and give false.
bool ChooseLanguage();

}  // namespace fw
