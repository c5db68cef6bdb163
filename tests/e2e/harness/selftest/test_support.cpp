#include "test_support.h"

#include "png_decoder.h"
#include "process.h"

#include <memory>

namespace fw_e2e_test {

std::wstring SiblingProgram(const std::wstring& fileName) {
    return fw_e2e::ExecutableDirectory() + L"\\" + fileName;
}

std::wstring ArtifactFolder(const std::wstring& name) {
    CreateDirectoryW(L"harness-artifacts", nullptr);
    const std::wstring folder = L"harness-artifacts\\" + name;
    CreateDirectoryW(folder.c_str(), nullptr);
    // Leftovers of an earlier run must not pass for this run's output.
    WIN32_FIND_DATAW found{};
    std::unique_ptr<void, decltype(&FindClose)> search(
        FindFirstFileW((folder + L"\\*").c_str(), &found), &FindClose);
    if (search.get() != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((folder + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(search.get(), &found));
    } else {
        search.release();  // nothing to close
    }
    wchar_t full[MAX_PATH];
    DWORD length = GetFullPathNameW(folder.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::wstring(full, length) : folder;
}

std::string ReadTextFile(const std::wstring& path) {
    const auto bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace fw_e2e_test
