#include "test_support.h"

#include "png_decoder.h"
#include "process.h"

#include <memory>

namespace fw_e2e_test {

std::wstring SiblingProgram(const std::wstring& fileName) {
    return fw_e2e::ExecutableDirectory() + L"\\" + fileName;
}

namespace {

// Deletes the files below `folder`, keeping the folders.
void DeleteFilesBelow(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    std::unique_ptr<void, decltype(&FindClose)> search(
        FindFirstFileW((folder + L"\\*").c_str(), &found), &FindClose);
    if (search.get() == INVALID_HANDLE_VALUE) {
        search.release();  // nothing to close
        return;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) DeleteFilesBelow(path);
        else DeleteFileW(path.c_str());
    } while (FindNextFileW(search.get(), &found));
}

}  // namespace

std::wstring ArtifactFolder(const std::wstring& name) {
    CreateDirectoryW(L"harness-artifacts", nullptr);
    const std::wstring folder = L"harness-artifacts\\" + name;
    CreateDirectoryW(folder.c_str(), nullptr);
    // Leftovers of an earlier run must not pass for this run's output.
    DeleteFilesBelow(folder);
    wchar_t full[MAX_PATH];
    DWORD length = GetFullPathNameW(folder.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::wstring(full, length) : folder;
}

std::string ReadTextFile(const std::wstring& path) {
    const auto bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace fw_e2e_test
