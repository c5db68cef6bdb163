// The storage-card file operations of both update procedures: copying a model's package files
// to the card's root, probing whether the card takes a new file, and finding the model's
// firmware image. Paths are built on the folder of the running executable.
#pragma once
#include <string>

#include "base/step_failure.h"
#include "update/update_result.h"

namespace fw {

// The suffix of a file's copy on the card until it is complete and takes the file's name.
constexpr wchar_t kCardPartialSuffix[] = L".~fw";

// Copies every file of "<app>Data\FW\<model>\" except "ver.txt" (any letter case) to the root
// of `drive` ("E:"); subfolders are neither copied nor entered. Every file is first copied to
// its name plus kCardPartialSuffix and flushed; only then is each renamed over the card's file
// of its name (made writable first when it is read-only). A failure before the first rename
// leaves the card's files as they were; one after it leaves the files renamed so far new and
// the others old, and its step lists the replaced ones. Partial copies are removed on a failure.
// Before each copy and each rename the drive must still report a removable drive.
// kUpdateDone; kUpdateModelFolderMissing when the model folder cannot be listed;
// kUpdateCardCopyFailed when a file did not reach the card whole or the folder holds no file to
// copy. On a failure `failure`, when given, names the step with its file and the system error.
UpdateResult CopyFirmwareFiles(const std::wstring& model, const std::wstring& drive, StepFailure* failure = nullptr);

// True when "<drive>\~touch" could be created; the probe file is removed again at once.
bool IsDriveWritable(const std::wstring& drive, std::uint32_t* probeError = nullptr);

// The full path of the first "*.bin" file of the model folder, or empty when there is none;
// `failure`, when given, then says why.
std::wstring FindFirmwareImage(const std::wstring& model, StepFailure* failure = nullptr);

}  // namespace fw
