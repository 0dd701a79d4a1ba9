// The display's scale as the system gives it, for the dialog and its
// language list; and the lookup of functions that only newer systems have.
#pragma once
#include <windows.h>

// A function of a loaded module by name, or null (module null: null).
template <typename Function>
Function FunctionFrom(HMODULE module, const char* name) {
    // Through void (*)(): GCC takes that type as the one that converts to any.
    return module ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name))) : nullptr;
}

// A function that newer systems export from a module the program has
// loaded already (user32, comctl32), or null. GetModuleHandle looks in no
// folder, where LoadLibrary would look into the program's own first.
template <typename Function>
Function LoadedFunction(const char* module, const char* name) {
    return FunctionFrom<Function>(GetModuleHandleA(module), name);
}

// The window's DPI: GetDpiForWindow where the system has it (Windows 10
// 1607 on), else the system's DPI, which older systems give every window.
UINT WindowDpi(HWND window);
// GetSystemMetricsForDpi where the system has it, else GetSystemMetrics.
int SystemMetricForDpi(int index, UINT dpi);
