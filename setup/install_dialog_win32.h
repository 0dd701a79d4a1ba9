// OK in the setup dialog: what the user chose is read into an InstallJob,
// the run is checked, then run on a thread of its own while the dialog
// answers (its input controls and close box disabled, enabled again after
// a failure), the run's questions are put to the user in message boxes,
// and its end is shown: one message for a failure, the success message.
#pragma once
#include <windows.h>

#include "setup/core/install_outcome.h"

// No failure (RunFailed) on success: the dialog then closes; *restartNeeded
// (when given) says whether an old file goes at the next restart.
// INSTALL_NO_DESTINATION when the destination is empty or the edition box
// is missing; else what ended the run (setup/install_run_win32.h), after
// one message box (none for INSTALL_CANCELLED, and none at all with
// /PASSIVE, where the log tells it).
[[nodiscard]] InstallOutcome RunInstallation(HWND dialog, bool* restartNeeded = nullptr);
// True while RunInstallation works: the dialog then takes no commands.
bool IsInstallationRunning();
// The dialog procedure's answer while RunInstallation works: the wait
// cursor, the status line and the progress the run posts (the bar, the
// taskbar button), and the questions it sends; FALSE for everything else.
INT_PTR AnswerDuringInstallation(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
