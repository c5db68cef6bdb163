// A link-time seam of the package-version read: ReadVersionFile calls OnVersionFileRead after
// reading the file and before writing the entry. The product links the empty definition of
// version_file_seam.cpp; the Windows tests define their own in a test source, which the linker
// takes instead (the file holds nothing else), to clear and refill the inventory in that window.
// Nothing at run time can change which one a program has.
#pragma once

namespace fw {

void OnVersionFileRead();

}  // namespace fw
