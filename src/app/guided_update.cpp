#include "app/guided_update.h"

#include "catalogue/catalogue.h"
#include "ui/sel_lang_dlg.h"

namespace fw {

void RunGuidedUpdate(CKX_FWApp&) {
  LoadCatalogue();
  if (!ChooseLanguage()) return;  // cancelled: the run ends without a message
  // Finding the scanner and updating it follow once discovery and the update procedures exist.
}

}  // namespace fw
