// The language selection window of the guided update.
#pragma once
#include <cstdint>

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
};

// Shows the window; on OK the chosen language becomes the catalogue section and the result is
// true. Escape or the close box set nothing and give false.
bool ChooseLanguage();

}  // namespace fw
