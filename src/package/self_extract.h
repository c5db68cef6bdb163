// Self-extraction of a shipped updater: the program image and its package are written into the
// extraction folder, the package unpacked there, and the copy started for the guided update.
#pragma once
#include <functional>
#include <string>

namespace fw {

// Starts the program copy; the product opens it with "-quorvel" (ShellExecuteW, SW_SHOW). True
// when it started; on false the last error says why.
using Relauncher = std::function<bool(const std::wstring& programCopy)>;

// The extraction folder "%temp%\ZAA_FW", expanded; empty when %temp% does not expand to a full
// path of at most MAX_PATH characters.
std::wstring ExtractionFolder();

// Empties and recreates the extraction folder, splits `sourceExecutable` into the program copy
// and a temporary archive (up to 11 attempts, 100 ms apart on the active clock), unpacks the
// archive beside the copy (likewise), relaunches the copy and deletes the archive. Returns the
// copy's path when it relaunched the copy, or when it got as far as finding that no archive was
// written; an empty string when it gave up (when the unpacking gave up the archive stays). An
// unexpandable %temp% ends it before anything is written. Every failure, the relaunch's
// included, leaves one line in the update journal.
std::wstring ExtractAndRelaunch(const std::wstring& sourceExecutable, const Relauncher& relaunch);
// The product's relaunch: ShellExecuteW "open", the copy, "-quorvel", no working folder, SW_SHOW.
bool RelaunchForGuidedUpdate(const std::wstring& programCopy);
std::wstring ExtractAndRelaunch(const std::wstring& sourceExecutable);

}  // namespace fw
