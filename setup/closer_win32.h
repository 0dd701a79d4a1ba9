// Closing running copies of the product before the install run writes its
// files; only once the user has pressed OK, so that opening or cancelling
// the setup leaves a running copy alone.
#pragma once
#include <windows.h>

// Thread procedure; the parameter is not read. Each top-level window of
// class windowClass is asked with WM_CLOSE, and the sender waits for its
// answer, so that its program can ask to save its work. A window that
// answered and is still there stays: its user chose to keep working, and a
// file of it in use then fails the run cleanly. Only windows that did not
// answer at all (hung) are sent WM_DESTROY, for at most five seconds, so
// that none can hold the installation forever. Nothing happens without a
// window class.
DWORD WINAPI CloseRunningInstances(LPVOID parameter);
