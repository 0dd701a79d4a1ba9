// A run with /S: no dialog, no message box, no window at all, and nothing
// that needs a user's desktop or profile, so that deployment tools can run
// it as SYSTEM. The choices are what the dialog would preset, changed by
// the command line (setup/core/presets.h); the exit code and the log tell
// the outcome.
#pragma once
#include "setup/core/install_outcome.h"

// The pre-scan, the product's run lock, the choices, the run's check and
// the run itself (setup/install_run_win32.h); the exit code.
SetupExitCode RunSilently();
