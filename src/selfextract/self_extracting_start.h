// The start of a self-extracting updater as the product makes it: the updater's own file opened
// once, proved to be the file the running image was mapped from, and extracted from that handle.
#pragma once
#include <string>

#include "base/step_failure.h"
#include "selfextract/own_program_file.h"
#include "selfextract/self_extract.h"

namespace fw {

struct SelfExtractingStart {
  OwnProgramFile own;
  StepFailure refusal;  // unreadable, or not the file this program started from
};

// Opens `path` once and holds it. True when the start is a self-extraction: the file carries a
// package, or it must be refused because it cannot be opened and read, or is not the file
// `runningImage` was mapped from (CheckIsRunningImage; the product's is RunningImage()).
bool OpenSelfExtractingStart(const std::wstring& path, const void* runningImage, SelfExtractingStart& start);

// Journals a refusal and gives false; else extracts from the held file into `place` (the
// product's: SystemExtractionPlace()) and starts the copy. True when the copy started.
bool ExtractStartedUpdater(const SelfExtractingStart& start, const Relauncher& relaunch,
                           const ExtractionPlace& place = SystemExtractionPlace());

}  // namespace fw
