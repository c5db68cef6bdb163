// Every update attempt goes through here, so that each one leaves its line in the update journal.
#pragma once
#include <string>

#include "update/update_result.h"

namespace fw {

enum class UpdatePath { kDriver, kStorage };

// Where the attempt was started from, as the journal names it.
constexpr const wchar_t* kGuidedMode = L"guided";
constexpr const wchar_t* kQuietMode = L"quiet";  // the guided update without windows
constexpr const wchar_t* kMainWindowMode = L"main window";
constexpr const wchar_t* kDeviceListMode = L"device list";

// Runs UpdateThroughDriver or UpdateThroughStorage for inventory entry `index` and journals the
// attempt under `mode`. An index outside the inventory is journaled as not run and its
// CInvalidArgException goes on up, as from the update procedures themselves; any other exception
// is journaled as not run, with what was thrown, and goes on up as well.
UpdateResult RunJournaledUpdate(const std::wstring& mode, UpdatePath path, int index);

}  // namespace fw
