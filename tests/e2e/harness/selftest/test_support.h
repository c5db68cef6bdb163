// Paths and waits shared by the harness self-tests.
#pragma once

#include <windows.h>

#include <string>

namespace fw_e2e_test {

// Window and process waits: an emulated Wine may take many seconds to start a program.
constexpr DWORD kWaitMs = 60000;

// A program built next to the test executable, e.g. L"sample_dialog_app.exe".
std::wstring SiblingProgram(const std::wstring& fileName);

// A fresh folder for this test's files under the working directory's
// "harness-artifacts" folder, kept after the run so the screenshots can be looked at.
std::wstring ArtifactFolder(const std::wstring& name);

std::string ReadTextFile(const std::wstring& path);

}  // namespace fw_e2e_test
