// The run's progress on the dialog's button in the taskbar (ITaskbarList3,
// Windows 7 on). Where the system has no such object nothing is shown, and
// the setup runs as on every other system.
#pragma once
#include <windows.h>

#include <cstdint>

// permille (0 to 1000) of the run done, shown on the dialog's button; COM
// must be initialised on the calling thread (WinMain does it).
void ShowTaskbarProgress(HWND dialog, uint32_t permille);
// The button without a progress again.
void EndTaskbarProgress(HWND dialog);
