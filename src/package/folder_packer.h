// How a folder tree becomes an archive: entry names, order, folder entries, times, and the
// deflating of the files on every core (package/parallel_deflate.h).
#pragma once
#include <string>

#include "base/step_failure.h"
#include "win/handles.h"

namespace fw {

struct PackOptions {
  unsigned threads = 0;  // 0: one per core; 1 gives the bytes of a plain streaming deflate
};

// Packs everything below `folder` into an archive written from the current position of the open
// file `target` (opened for reading and writing), entry names rooted at the folder's own name:
// each subfolder's entry right before its content, folders stored, files deflated at the
// default level on the threads the options ask for. The files are opened and read through the
// file-system layer (win/file_system.h), on the calling thread. The archive's offsets count from where it starts, so it
// reads the same when cut out of the file. Fails, naming the step and the path, when a folder cannot be listed, a file
// cannot be read whole, or the archive cannot be written; what was written of it is then useless.
StepFailure PackFolderInto(const FileHandle& target, const std::wstring& folder, const PackOptions& options = {});

}  // namespace fw
