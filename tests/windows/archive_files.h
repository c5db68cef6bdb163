// Archive files for the tests: a folder packed into an archive file, an archive file unpacked
// below a folder, each through the product's one path (the builder's packing into an open file,
// the self-extraction's unpacking through a handle). The files and folders around those calls
// are made the plain way, outside the file-system layer, so a failure a test injects there
// reaches the product's calls alone.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "archive/folder_packer.h"
#include "archive/zip_helper.h"
#include "base/step_failure.h"
#include "win/handles.h"

namespace fw::test {

// Packs `folder` into a new file `archive` (PackFolderInto, as the builder packs the Data folder
// behind the program image). A packing that failed leaves no file: no test meets a partial one as
// an archive.
inline fw::StepFailure PackFolderToFile(const std::wstring& folder, const std::wstring& archive, unsigned threads = 0) {
  fw::StepFailure failure;
  {
    fw::FileHandle file(::CreateFileW(archive.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return fw::StepFailure(L"creating " + archive, ::GetLastError());
    fw::PackOptions options;
    options.threads = threads;
    failure = fw::PackFolderInto(file, folder, options);
  }
  if (failure.Failed()) ::DeleteFileW(archive.c_str());
  return failure;
}

// Makes `folder` and the folders above it that are missing (the way a test's destination is made
// before an unpacking, as the self-extraction makes its folder).
inline void MakeFolders(const std::wstring& folder) {
  for (std::size_t slash = folder.find(L'\\', 3); slash != std::wstring::npos; slash = folder.find(L'\\', slash + 1))
    ::CreateDirectoryW(folder.substr(0, slash).c_str(), nullptr);
  ::CreateDirectoryW(folder.c_str(), nullptr);
}

// Unpacks the whole file `archive` below `destination`, made first when it is missing
// (UnzipArchive through the file's handle, as the self-extraction unpacks its own package).
inline fw::Unpacking UnpackArchiveFile(const std::wstring& archive, const std::wstring& destination,
                                       const std::wstring& reservedName = L"") {
  fw::Unpacking unpacking;
  unpacking.outcome = fw::UnpackOutcome::kFailed;
  fw::FileHandle file(
      ::CreateFileW(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER size{};
  if (!file || !::GetFileSizeEx(file.Get(), &size)) {
    unpacking.failure = fw::StepFailure(L"opening " + archive, ::GetLastError());
    return unpacking;
  }
  MakeFolders(destination);
  return fw::UnzipArchive(file.Get(), 0, std::uint64_t(size.QuadPart), destination, reservedName);
}

// UnpackArchiveFile, true only when every entry was unpacked.
inline bool UnpacksWhole(const std::wstring& archive, const std::wstring& destination) {
  return UnpackArchiveFile(archive, destination).outcome == fw::UnpackOutcome::kUnpacked;
}

}  // namespace fw::test
