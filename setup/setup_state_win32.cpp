#include "setup/setup_state_win32.h"

#include <windows.h>
#include <commctrl.h>

#include "engine/memory.h"
#include "setup/archive_seal_win32.h"
#include "setup/core/interface_language.h"
#include "setup/core/state.h"
#include "setup/win32/process_start_win32.h"

namespace {

// Room for any path GetModuleFileNameW gives without the long-path prefix.
constexpr DWORD OWN_PATH_CAPACITY = 1024;

// The program's own file through the wide API (a folder whose name the ANSI
// code page cannot spell is opened all the same), shared for reading only:
// while the setup runs, nobody may write it, nor rename or delete it and put
// another file under its name.
Stream OpenOwnFile() {
    wchar_t path[OWN_PATH_CAPACITY];
    const DWORD n = GetModuleFileNameW(nullptr, path, OWN_PATH_CAPACITY);
    if (n == 0 || n >= OWN_PATH_CAPACITY) return nullptr;
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : static_cast<Stream>(file);  // the engine's stream is the handle
}

}  // namespace

void InitSetupState(HINSTANCE instance) {
    InitCommonControls();  // the list view's class must exist before the dialog
    // Everything anew but the command line, which WinMain has read first.
    const SetupCommandLine line = g_state->commandLine;
    ResetSetupState(g_state);
    g_state->commandLine = line;
    g_state->icon = LoadIconA(instance, MAKEINTRESOURCEA(1));
    // The system's default language, not the user's: it says what the
    // machine's Windows speaks.
    SelectLanguage(g_state, GetSystemDefaultLangID());
    GetModuleFileNameA(nullptr, g_state->archivePath, PATH_CAPACITY);
    g_state->archive = OpenOwnFile();
    RefuseUntrustedRedirection();
    g_state->seal = StubSeal();
}

void ReleaseSetupState() {
    if (!g_state) return;
    CloseStream(g_state->archive);
    FreeAndClear(&g_state);
}
