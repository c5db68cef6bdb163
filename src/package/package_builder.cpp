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
#include "package/partial_output.h"
#include "package/updater_image.h"
#include "win/file_system.h"
#include "win/folder_entries.h"
#include "win/handles.h"
#include "win/path_exists.h"
#include "win/win_app.h"

namespace fw {
namespace {

constexpr wchar_t kZipFailed[] = L"Zip File Failed!";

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
  std::wstring sizes;
  const ModelIconResult result =
      bytes ? GiveModelIcon(image, bytes->data(), bytes->size(), &sizes) : ModelIconResult::kIconDamaged;
  if (result == ModelIconResult::kNoImageOfItsSizes)
    JournalNote(kJournalSourcePackageBuilder, L"giving the updater the icon " + icon +
                                                  L": it has no image of the program icon's size (" + sizes +
                                                  L"); the updater keeps the tool's icon");
  else if (result != ModelIconResult::kGiven)
    JournalFailure(
        kJournalSourcePackageBuilder,
        StepFailure(L"giving the updater the icon " + icon,
                    result == ModelIconResult::kNoIconsToReplace ? ERROR_RESOURCE_DATA_NOT_FOUND : ERROR_INVALID_DATA));
}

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

  PartialOutput partial(kJournalSourcePackageBuilder);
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
