// The tool's version, in one place: the version resource, the inventory report, FW.exe's and
// fw-pack's --version all read it. Plain #defines, so that the resource compiler reads it too.
#pragma once

#define FW_PRODUCT_VERSION_MAJOR 1
#define FW_PRODUCT_VERSION_MINOR 0
#define FW_PRODUCT_VERSION_PATCH 0
#define FW_PRODUCT_VERSION_BUILD 0
// MAJOR.MINOR.PATCH, as people name the release.
#define FW_PRODUCT_VERSION_TEXT "1.0.0"
// MAJOR.MINOR.PATCH.BUILD, as the version resource's FileVersion and ProductVersion texts.
#define FW_FILE_VERSION_TEXT "1.0.0.0"
