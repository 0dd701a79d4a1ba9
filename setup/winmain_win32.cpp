// Program entry of the setup stub: one modal dialog over the archive that
// is appended to this very file.
#include <windows.h>
#include <ole2.h>

#include "engine/memory.h"
#include "resources/resource_ids.h"
#include "setup/dialog_win32.h"
#include "setup/process_start_win32.h"
#include "setup/state.h"

// The command line is ignored, and the exit code is always 0.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    RestrictLibrarySearch();  // first: nothing has loaded a library on demand yet
    UseAnsiCodePage();
    g_state = static_cast<SetupState*>(AllocZeroed(sizeof(SetupState)));
    if (!g_state) return 0;
    OleInitialize(nullptr);  // the folder browser and the shell links need COM
    InitSetupState(instance);
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_SETUP), nullptr, SetupDialogProc, 0);
    OleUninitialize();
    ReleaseSetupState();
    return 0;
}
