// The storage-card file operations of both update procedures: copying a model's package files
// to the card's root, probing whether the card takes a new file, and finding the model's
// firmware image. Paths are built on the folder of the running executable.
#pragma once
#include <string>

namespace fw {

// Copies every file of "<app>Data\FW\<model>\" except "ver.txt" (any letter case) to the root
// of `drive` ("E:"), each destination deleted first; subfolders are neither copied nor entered.
// Single copy failures are ignored. False only when the model folder cannot be searched.
bool CopyFirmwareFiles(const std::wstring& model, const std::wstring& drive);

// True when "<drive>\~touch" could be created; the probe file is removed again at once.
bool IsDriveWritable(const std::wstring& drive);

// The full path of the first "*.bin" file of the model folder, or empty when there is none.
std::wstring FindFirmwareImage(const std::wstring& model);

}  // namespace fw
