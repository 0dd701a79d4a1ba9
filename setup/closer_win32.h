// Closing running copies of the product before the install run writes its
// files; only once the user has pressed OK, so that opening or cancelling
// the setup leaves a running copy alone.
#pragma once
#include <windows.h>

// Thread procedure; the parameter is not read. Each top-level window of
// class windowClass is first asked with WM_CLOSE, and the sender waits for
// its answer, so that its program can ask to save its work. Then every
// window of the class still there is sent WM_DESTROY until none is left,
// or for at most five seconds: a window that never goes cannot hold
// the installation forever (its files in use then fail the run cleanly).
// Nothing happens without a window class.
DWORD WINAPI CloseRunningInstances(LPVOID parameter);
