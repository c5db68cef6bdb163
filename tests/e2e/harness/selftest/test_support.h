// Paths and waits shared by the harness self-tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fw_e2e_test {

// Window and process waits. Where 32-bit code runs through an emulator, a Wine program
// may need minutes of a busy machine to show its first window; waits are long because
// they only matter when something is already wrong.
constexpr DWORD kWaitMs = 300000;

// A program built next to the test executable, e.g. L"sample_dialog_app.exe".
std::wstring SiblingProgram(const std::wstring& fileName);

// A fresh folder for this test's files under the working directory's
// "harness-artifacts" folder, kept after the run so the screenshots can be looked at.
std::wstring ArtifactFolder(const std::wstring& name);

std::string ReadTextFile(const std::wstring& path);
std::vector<uint8_t> ReadWholeFile(const std::wstring& path);

}  // namespace fw_e2e_test
