// Whether this process runs elevated: the question that decides where an elevated run keeps its
// journal and its single-instance guard.
#pragma once

namespace fw {

// True when the process token says it is elevated (TokenElevation). A token that cannot be read
// counts as elevated: the places an elevated run uses are the ones no other program can change.
bool RunsElevated();

}  // namespace fw
