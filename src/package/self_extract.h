// Self-extraction of a shipped updater: the program image and its package are written into the
// extraction folder, the package unpacked there, and the copy started for the guided update.
#pragma once
#include <functional>
#include <string>

namespace fw {

// Starts the program copy; the product opens it with "-quorvel" (ShellExecuteW, SW_SHOW).
using Relauncher = std::function<void(const std::wstring& programCopy)>;

// The extraction folder "%temp%\ZAA_FW", expanded.
std::wstring ExtractionFolder();

// Empties and recreates the extraction folder, splits `sourceExecutable` into the program copy
// and a temporary archive (up to 11 attempts, 100 ms apart on the active clock), unpacks the
// archive beside the copy (likewise), relaunches the copy and deletes the archive. Returns the
// copy's path when it got as far as the relaunch, or as far as finding that no archive was
// written; an empty string when it gave up (the archive then stays).
std::wstring ExtractAndRelaunch(const std::wstring& sourceExecutable, const Relauncher& relaunch);
// The product's relaunch: ShellExecuteW "open", the copy, "-quorvel", no working folder, SW_SHOW.
void RelaunchForGuidedUpdate(const std::wstring& programCopy);
std::wstring ExtractAndRelaunch(const std::wstring& sourceExecutable);

}  // namespace fw
