// Building the inventory: model list, driver libraries, drives, package versions and the
// drivers' answers, in that order.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

namespace fw {

// Set while a refresh runs; a refresh that finds it set does nothing.
extern std::atomic<bool> g_bRefreshing;

// -1 when a refresh is already running (nothing done), 0 after a full pass. Does not clear the
// inventory. The flag is cleared again when a step ends by an exception (which goes on up).
// `modelListPath` is the package's model list (PackageModelListPath) for the guided run, the
// quiet run and the report, empty for the two service windows, which list drivers only.
int RefreshDevices(const std::wstring& modelListPath);

// "<Windows folder>\twain_32", the Windows folder from GetSystemWindowsDirectoryW (never from
// %windir%); empty, with a journal line, when the system does not give it.
std::wstring DriverFolder();

// ReadVersionFile for every entry, from "<app folder>Data\FW\<model>\ver.txt".
void LoadPackageVersions();
// 0 when nothing exists at `path` (the entry keeps its versions), else 1: the entry's package
// versions become the file's first two lines, trimmed (both empty, with a journal line, when it
// cannot be opened or read).
// The versions are written only into the inventory the entry was read from: when it has been
// cleared since `generation` (GetGeneration, read with the entry), nothing is written, as the
// entry at `index` is then another record. The first form takes the generation on entry.
int ReadVersionFile(const std::wstring& path, int index);
int ReadVersionFile(const std::wstring& path, int index, std::uint64_t generation);

// Asks the driver of every driver entry that has a drive for its installed version and
// battery state; resets those fields first. Model-list entries are left alone; a library is
// never loaded for an entry without a drive. A library that does not load leaves a journal line.
void QueryDrivers();

}  // namespace fw
