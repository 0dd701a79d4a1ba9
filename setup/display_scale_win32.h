// The display's scale as the system gives it, for the dialog and its
// language list.
#pragma once
#include <windows.h>

#include "setup/win32/system_functions_win32.h"

// The window's DPI: GetDpiForWindow where the system has it (Windows 10
// 1607 on), else the system's DPI, which older systems give every window.
UINT WindowDpi(HWND window);
// GetSystemMetricsForDpi where the system has it, else GetSystemMetrics.
int SystemMetricForDpi(int index, UINT dpi);
