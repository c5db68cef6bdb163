#include "ui/system_scheme.h"

#include <windows.h>

namespace fw {

DrawnScheme CurrentDrawnScheme() {
  DrawnScheme scheme;
  scheme.colours.window = ::GetSysColor(COLOR_WINDOW);
  scheme.colours.windowText = ::GetSysColor(COLOR_WINDOWTEXT);
  scheme.colours.highlight = ::GetSysColor(COLOR_HIGHLIGHT);
  scheme.colours.highlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof(contrast);
  scheme.highContrast = ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
                        (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
  return scheme;
}

}  // namespace fw
