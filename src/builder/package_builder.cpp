#include "builder/package_builder.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "journal/journal_sources.h"
#include "journal/update_journal.h"
#include "win/file_bytes.h"
#include "builder/package_builder_paths.h"
#include "output/partial_output.h"
#include "builder/updater_image.h"
#include "win/file_system.h"
#include "win/folder_entries.h"
#include "win/handles.h"
#include "win/path_exists.h"

namespace fw {
namespace {

// The program's image alone: whatever follows it in the file (a certificate, an earlier package)
// is left out, and the headers no longer claim a signature. A program the image-size rule does
// not cover exactly is refused: its updater would miss part of it.
std::optional<std::vector<std::uint8_t>> ReadProgramImage(const std::wstring& program, StepFailure& failure) {
  WholeFile read = ReadWholeFile(program);
  if (read.failure.Failed()) {
    failure = StepFailure(L"reading the program " + program, read.failure.systemError);
    return std::nullopt;
  }
  const std::wstring refusal = CutToProgramImage(read.bytes);
  if (!refusal.empty()) {
    failure = StepFailure(L"refusing the program " + program + L" as the front of an updater: " + refusal,
                          ERROR_BAD_EXE_FORMAT);
    return std::nullopt;
  }
  return std::move(read.bytes);
}

// Whether `folder` is a folder, for a line that says what is wrong with it: nothing there, a
// file, or a folder that cannot be read. `what` names the folder's role.
StepFailure CheckFolder(const std::wstring& folder, const std::wstring& what) {
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  const std::uint32_t error = fs::ReadAttributes(folder, attributes);
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
    return StepFailure(L"finding " + what + L" " + folder + L": there is no such folder", error);
  if (error) return StepFailure(L"finding " + what + L" " + folder, error);
  if (!(attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return StepFailure(L"finding " + what + L" " + folder + L": it is a file, not a folder", ERROR_DIRECTORY);
  return {};
}

// The folder the output is written into, when its path names one ("" for a bare file name or a
// drive-relative "C:name", which the current folders resolve).
std::wstring OutputFolder(const std::wstring& output) {
  const std::size_t last = output.find_last_of(L"\\/");
  if (last == std::wstring::npos || last == 0) return L"";
  const std::wstring folder = output.substr(0, last);
  return folder.back() == L':' ? L"" : folder;
}

// A Data folder that holds no model list or no catalogue is packed all the same, and said so:
// its updater would start and find nothing to offer. A folder that cannot be listed fails.
StepFailure WarnWhenNoPackage(const std::wstring& dataFolder) {
  std::vector<std::wstring> files;
  const std::uint32_t listing = ForEachFolderEntry(AllEntriesPattern(dataFolder), [&](const WIN32_FIND_DATAW& entry) {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.emplace_back(entry.cFileName);
    return true;
  });
  if (listing && listing != ERROR_FILE_NOT_FOUND) return StepFailure(L"listing " + dataFolder, listing);
  const std::wstring missing = DescribeMissingPackageFiles(files);
  if (!missing.empty())
    JournalNote(kJournalSourcePackageBuilder,
                L"warning: " + dataFolder + L" is not a package (" + missing + L"); it is packed as it is");
  return {};
}

// Gives the image the model's icon. A failure is journaled: the updater is still usable with
// the tool's own icon. A read that failed carries its system error; a refusal of the icon's or
// the program's bytes has none and says why in words.
void ApplyModelIcon(std::vector<std::uint8_t>& image, const std::wstring& icon) {
  const std::wstring step = L"giving the updater the icon " + icon;
  const WholeFile read = ReadWholeFile(icon);
  if (read.failure.Failed()) {
    JournalFailure(kJournalSourcePackageBuilder, StepFailure(step, read.failure.systemError));
    return;
  }
  std::wstring sizes;
  switch (GiveModelIcon(image, read.bytes.data(), read.bytes.size(), &sizes)) {
    case ModelIconResult::kGiven:
      return;
    case ModelIconResult::kNoImageOfItsSizes:
      JournalNote(kJournalSourcePackageBuilder, step + L": it has no image of the program icon's size (" + sizes +
                                                    L"); the updater keeps the tool's icon");
      return;
    case ModelIconResult::kIconDamaged:
      JournalFailure(kJournalSourcePackageBuilder,
                     StepFailure(step + L": it is no icon file the tool can read (damaged or cut short)", 0));
      return;
    case ModelIconResult::kNoIconsToReplace:
      JournalFailure(
          kJournalSourcePackageBuilder,
          StepFailure(step + L": the program has no icon of its own to replace, or its resources are damaged", 0));
      return;
  }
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
  StepFailure failure = CheckFolder(dataFolder, L"the Data folder");
  if (failure.Failed()) return Failed(failure);
  const std::wstring outputFolder = OutputFolder(outputExecutable);
  if (!outputFolder.empty()) {
    failure = CheckFolder(outputFolder, L"the folder of the output");
    if (failure.Failed()) return Failed(failure);
  }
  std::optional<std::vector<std::uint8_t>> image = ReadProgramImage(sourceExecutable, failure);
  if (!image) return Failed(failure);
  failure = WarnWhenNoPackage(dataFolder);
  if (failure.Failed()) return Failed(failure);
  // The icon goes into the bytes that are written: the output itself, wherever its path leads.
  const std::wstring icon = ModelIconPath(dataFolder, GetOutputFolderName(outputExecutable));
  if (PathExists(icon)) ApplyModelIcon(*image, icon);

  PartialOutput partial(kJournalSourcePackageBuilder);
  failure = partial.Create(outputExecutable);
  if (failure.Failed()) return Failed(failure);
  failure = WriteBytesTo(partial.File(), image->data(), image->size(), partial.Path());
  if (failure.Failed()) return Failed(failure);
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
    PackageBuildResult result = Failed(failure);
    result.bPackingFailed = true;
    return result;
  }
  failure = partial.Commit(outputExecutable);
  if (failure.Failed()) return Failed(failure);
  PackageBuildResult result;
  result.bOutputWritten = true;
  return result;
}

}  // namespace fw
