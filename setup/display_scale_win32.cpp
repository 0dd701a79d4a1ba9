/*
 * Looks up newer scaling functions at run time, since linking them directly would stop the program
 * from starting on systems without them.
 */
#include "setup/display_scale_win32.h"

UINT WindowDpi(HWND window) {
    typedef UINT(WINAPI * DpiForWindow)(HWND);
    if (auto dpiFor = LoadedFunction<DpiForWindow>("user32.dll", "GetDpiForWindow")) return dpiFor(window);
    // The screen's context stands for the system-wide DPI.
    HDC screen = GetDC(nullptr);
    const UINT dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    return dpi;
}

int SystemMetricForDpi(int index, UINT dpi) {
    typedef int(WINAPI * MetricForDpi)(int, UINT);
    if (auto metricFor = LoadedFunction<MetricForDpi>("user32.dll", "GetSystemMetricsForDpi"))
        return metricFor(index, dpi);
    return GetSystemMetrics(index);
}
