// The product's OnVersionFileRead: nothing. Alone in its file, so a test program can link its
// own definition in its place (version_file_seam.h).
#include "discovery/version_file_seam.h"

namespace fw {

void OnVersionFileRead() {}

}  // namespace fw
