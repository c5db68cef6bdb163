/*
 * Gives the self-tests their paths and file contents: programs beside the test executable, an
 * emptied output folder, and whole files read as text or bytes.
 */
#include "test_support.h"

#include "png_decoder.h"
#include "process.h"

#include "test_files.h"

namespace fw_e2e_test {

std::wstring SiblingProgram(const std::wstring& fileName) { return fw_e2e::ExecutableDirectory() + L"\\" + fileName; }

std::wstring ArtifactFolder(const std::wstring& name) {
  CreateDirectoryW(L"harness-artifacts", nullptr);
  const std::wstring folder = L"harness-artifacts\\" + name;
  CreateDirectoryW(folder.c_str(), nullptr);
  // Leftovers of an earlier run must not pass for this run's output.
  fw::test::RemoveTree(folder);
  CreateDirectoryW(folder.c_str(), nullptr);
  wchar_t full[MAX_PATH];
  DWORD length = GetFullPathNameW(folder.c_str(), MAX_PATH, full, nullptr);
  // GetFullPathNameW returns 0 on failure and the needed size when the buffer is too small; in
  // both cases the relative path is returned instead.
  return length > 0 && length < MAX_PATH ? std::wstring(full, length) : folder;
}

std::string ReadTextFile(const std::wstring& path) {
  const auto bytes = fw::test::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> ReadWholeFile(const std::wstring& path) {
  const auto bytes = fw::test::ReadFileBytes(path);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace fw_e2e_test
