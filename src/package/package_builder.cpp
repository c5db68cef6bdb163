#include "package/package_builder.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "journal/journal_sources.h"
#include "journal/update_journal.h"
#include "package/file_bytes.h"
#include "package/package_builder_paths.h"
#include "package/updater_image.h"
#include "win/file_system.h"
#include "win/folder_entries.h"
#include "win/handles.h"
#include "win/path_exists.h"
#include "win/win_app.h"

namespace fw {
namespace {

constexpr wchar_t kZipFailed[] = L"Zip File Failed!";

// The folder a new file beside `path` goes into: its folder, or the current one.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t last = path.rfind(L'\\');
  if (last == std::wstring::npos) return L".";
  return last == 0 || path[last - 1] == L':' ? path.substr(0, last + 1) : path.substr(0, last);
}

// The program's image alone: whatever follows it in the file (a certificate, an earlier package)
// is left out, and the headers no longer claim a signature.
std::optional<std::vector<std::uint8_t>> ReadProgramImage(const std::wstring& program, StepFailure& failure) {
  std::uint32_t error = 0;
  std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(program, &error);
  if (!bytes) {
    failure = StepFailure(L"reading the program " + program, error);
    return std::nullopt;
  }
  if (!CutToProgramImage(*bytes)) {
    failure = StepFailure(L"finding the program image of " + program, ERROR_BAD_EXE_FORMAT);
    return std::nullopt;
  }
  return bytes;
}

// Gives the image the model's icon. A failure is journaled: the updater is still usable with
// the tool's own icon.
void ApplyModelIcon(std::vector<std::uint8_t>& image, const std::wstring& icon) {
  const std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(icon);
  const ModelIconResult result =
      bytes ? GiveModelIcon(image, bytes->data(), bytes->size()) : ModelIconResult::kIconDamaged;
  if (result != ModelIconResult::kGiven)
    JournalFailure(
        kJournalSourcePackageBuilder,
        StepFailure(L"giving the updater the icon " + icon,
                    result == ModelIconResult::kNoIconsToReplace ? ERROR_RESOURCE_DATA_NOT_FOUND : ERROR_INVALID_DATA));
}

// A temporary file in the output's folder that becomes the output only when it is complete.
class PartialOutput {
 public:
  StepFailure Create(const std::wstring& output) {
    wchar_t name[MAX_PATH] = {};
    if (!::GetTempFileNameW(FolderOf(output).c_str(), L"ZAA", 0, name))
      return StepFailure(L"creating a temporary file beside " + output, ::GetLastError());
    m_strPath = name;
    if (const auto error = fs::OpenFile(m_strPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, m_file))
      return StepFailure(L"opening " + m_strPath, error);
    return {};
  }
  const FileHandle& File() const { return m_file; }
  const std::wstring& Path() const { return m_strPath; }

  // Flushes and closes the file and moves it over `output` in one step.
  StepFailure Commit(const std::wstring& output) {
    if (const auto error = fs::FlushFile(m_file.Get())) return StepFailure(L"writing " + m_strPath, error);
    if (const auto error = fs::CloseFile(m_file)) return StepFailure(L"closing " + m_strPath, error);
    if (const auto error = fs::MoveFileTo(m_strPath, output, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return StepFailure(L"replacing " + output, error);
    m_strPath.clear();
    return {};
  }

  // A temporary file that cannot be removed stays with its journal line.
  ~PartialOutput() {
    m_file.Reset();
    if (m_strPath.empty()) return;
    if (const auto error = fs::RemoveFile(m_strPath))
      JournalFailure(kJournalSourcePackageBuilder, StepFailure(L"removing the temporary file " + m_strPath, error));
  }

 private:
  std::wstring m_strPath;  // empty once it became the output
  FileHandle m_file;
};

PackageBuildResult Failed(StepFailure failure) {
  JournalFailure(kJournalSourcePackageBuilder, failure);
  PackageBuildResult result;
  result.failure = std::move(failure);
  return result;
}

}  // namespace

PackageBuildResult BuildPackageExecutable(const std::wstring& sourceExecutable, const std::wstring& dataFolder,
                                          const std::wstring& outputExecutable, const PackOptions& options) {
  // A folder that is not there is no packing failure: it ends the build silently. One that is
  // there but cannot be read is a failure of its own.
  bool dataThere = false;
  if (const auto error = LookForFolder(dataFolder, dataThere))
    return Failed(StepFailure(L"finding " + dataFolder, error));
  if (!dataThere) {
    PackageBuildResult result;
    result.failure = StepFailure(L"finding " + dataFolder, ERROR_PATH_NOT_FOUND);
    return result;
  }

  StepFailure failure;
  std::optional<std::vector<std::uint8_t>> image = ReadProgramImage(sourceExecutable, failure);
  if (!image) return Failed(failure);
  // The icon goes into the bytes that are written: the output itself, wherever its path leads.
  const std::wstring icon = ModelIconPath(dataFolder, GetOutputFolderName(outputExecutable));
  if (PathExists(icon)) ApplyModelIcon(*image, icon);

  PartialOutput partial;
  failure = partial.Create(outputExecutable);
  if (failure.Failed()) return Failed(failure);
  std::uint32_t error = 0;
  if (!WriteBytesTo(partial.File(), image->data(), image->size(), &error))
    return Failed(StepFailure(L"writing " + partial.Path(), error));
  // The whole updater must stay below the size the tool's split accepts, or it never unpacks.
  PackOptions packing = options;
  packing.largestArchive = std::min(options.largestArchive, kLargestUpdater - image->size());
  image.reset();

  // The archive goes straight behind the image.
  try {
    failure = PackFolderInto(partial.File(), dataFolder, packing);
  } catch (const std::exception&) {
    // Out of memory outside the packing itself.
    failure = StepFailure(L"packing " + dataFolder, ERROR_NOT_ENOUGH_MEMORY);
  }
  if (failure.Failed()) {
    AfxMessageBox(kZipFailed);
    return Failed(failure);
  }
  failure = partial.Commit(outputExecutable);
  if (failure.Failed()) return Failed(failure);
  PackageBuildResult result;
  result.bOutputWritten = true;
  return result;
}

}  // namespace fw
