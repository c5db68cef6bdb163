// The tool's one existence check. A caller with another question asks it by name through the
// file-system layer instead: "is it a folder", "is it a plain file, not a link" read the
// attributes (fs::ReadAttributes), and a caller that must tell a missing path from one it cannot
// look at takes that call's error.
#pragma once
#include <string>

namespace fw {

// Whether something has the name `path`: a file, a folder or a link (taken as itself, never
// followed, so a link whose target is gone is there too). One look through the file-system layer
// (fs::ReadAttributes), so the seam reaches it. False only when the system answers that nothing
// can be there: no such file, no folder or drive on the way, no medium in it, or a name no file
// can have (a pattern, one too long). A look that fails for any other reason (access denied, a
// failing device) counts as something there: the caller's next step on the path meets that
// failure and reports it, where "missing" would have dropped it unseen. An empty path is false;
// one trailing backslash is dropped (a drive's root keeps its own).
bool PathExists(const std::wstring& path);

}  // namespace fw
