// Finding the scanners' drives: every removable and fixed drive is asked for the
// identification its storage reports, and given to the inventory entries whose model names
// contain its product text.
#pragma once
#include <string>

namespace fw {

// Clears the drive fields of every entry, then matches each removable or fixed drive in letter
// order; a later drive overwrites an earlier one's match.
void ProbeDrives();

// Opens the volume of `drive` ("E:") and asks its storage property. True when the vendor or
// the product text is non-empty; both out-texts are then set (ANSI code page to wide). False
// when the volume cannot be opened (the out-texts are left as they were) or both texts are
// empty.
bool QueryDriveIdentity(const std::wstring& drive, std::wstring& vendorId, std::wstring& productId);

}  // namespace fw
