// Functions that only newer systems have, looked up where the program
// runs, so that it still starts on the older ones.
#pragma once
#include <windows.h>

// A function of a loaded module by name, or null (module null: null).
template <typename Function>
Function FunctionFrom(HMODULE module, const char* name) {
    // Through void (*)(): GCC takes that type as the one that converts to any.
    return module ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name))) : nullptr;
}

// A function that newer systems export from a module the program has
// loaded already (kernel32, ntdll, user32, comctl32), or null.
// GetModuleHandle looks in no folder, where LoadLibrary would look into the
// program's own first.
template <typename Function>
Function LoadedFunction(const char* module, const char* name) {
    return FunctionFrom<Function>(GetModuleHandleA(module), name);
}
