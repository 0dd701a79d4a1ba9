// The process entry of the setup stub and the uninstaller, in place of the
// C runtime's start-up objects (crt2.o with its helpers: command-line
// parsing into argv, TLS callbacks, the pseudo-relocation fixer, math-error
// and exception-handler hooks, atexit tables). The programs need none of
// them: they read their command line with GetCommandLineA, keep nothing
// thread-local and import no data from DLLs. The few C library functions
// they call are their own (runtime_functions_win32.cpp). Linked
// with -nostartfiles, this saves about 9 KB of the stub's 64 KiB.
#include <windows.h>

// Constructors of globals, should any object bring one: the linker's PE
// script lists them between these marks (-1 first, a null pointer last).
extern "C" void (*__CTOR_LIST__[])();

extern "C" void WinMainCRTStartup() {
    for (void (**constructor)() = __CTOR_LIST__ + 1; *constructor; ++constructor) (*constructor)();
    const int code = WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWDEFAULT);
    ExitProcess(static_cast<UINT>(code));
}
