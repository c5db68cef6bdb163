// Sends what the window framework reports (an exception in a window or a worker, a window that
// could not be created, a lost finish message) to the update journal as a "window" line.
#pragma once

namespace fw {

// Installed at start, before the first window.
void InstallWindowFailureJournal();

}  // namespace fw
