#pragma once

namespace quorvel::host {

// Starts the desktop program: builds the application from its fixed configuration, opens the
// main window and runs the event loop until the window closes or a page ends the process.
// Returns the process exit code; a failure to build the application is reported on stderr
// and returns 1 before any window is shown.
int quorvel_desktop(int argc, char** argv);

}  // namespace quorvel::host
