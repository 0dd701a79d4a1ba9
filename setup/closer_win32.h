// Closing running copies of the product before the install run writes its
// files; only once the user has pressed OK, so that opening or cancelling
// the setup leaves a running copy alone.
#pragma once
#include <windows.h>

// Each top-level window of class windowClass is asked with WM_CLOSE, as
// its user would close it, so that its program can ask to save its work;
// the setup waits a few seconds for the answer and for the copy to end,
// never longer: a copy whose user is answering its save question, or that
// hangs or ignores the request, is left running as it is. Nothing is ever
// sent to end a copy (no WM_DESTROY: that runs a program's shutdown
// without its save question). A window that is disabled, showing a dialog
// of its own (the save question of an earlier request), is not asked
// again. Returns how many copies still run (windows left, or programs that
// did not end in time); 0 without a window class. Runs on a thread of its
// own while the dialog answers.
int CloseRunningInstances();
