// The start of a self-extracting updater as the product makes it: the updater's own file opened
// once, checked against the running image's certificate table, and extracted from that handle.
#pragma once
#include <optional>
#include <string>

#include "base/step_failure.h"
#include "package/certificate_table.h"
#include "package/own_program_file.h"
#include "package/self_extract.h"

namespace fw {

struct SelfExtractingStart {
  OwnProgramFile own;
  StepFailure refusal;  // unreadable, or not the file this program started from
};

// Opens `path` once and holds it. True when the start is a self-extraction: the file carries a
// package, or it must be refused because it cannot be opened and read, or lacks the certificate
// table `runningEntry` names.
bool OpenSelfExtractingStart(const std::wstring& path, const std::optional<CertificateTable>& runningEntry,
                             SelfExtractingStart& start);

// Journals a refusal and gives false; else extracts from the held file and starts the copy. True
// when the copy started.
bool ExtractStartedUpdater(const SelfExtractingStart& start, const Relauncher& relaunch);

}  // namespace fw
