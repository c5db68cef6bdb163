/* The tool's version: the one place that feeds the program's version resource (fw.rc, through
   windres), the inventory report's "tool", FW.exe's and fw-pack's --version. A release raises it
   here and adds its entry to CHANGELOG.md. Kept to #define lines so that the resource compiler
   reads it too. */
#pragma once

#define FW_VERSION_MAJOR 1
#define FW_VERSION_MINOR 0
#define FW_VERSION_PATCH 0
#define FW_PRODUCT_VERSION_TEXT "1.0.0"
