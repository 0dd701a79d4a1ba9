// Program entry of the setup stub: one modal dialog over the archive that
// is appended to this very file.
#include <windows.h>
#include <ole2.h>

#include "engine/memory.h"
#include "resources/resource_ids.h"
#include "setup/core/install_outcome.h"
#include "setup/core/state.h"
#include "setup/dialog_win32.h"
#include "setup/setup_state_win32.h"
#include "setup/win32/process_start_win32.h"

// The command line is ignored. The exit code is the dialog's result (a
// SetupExitCode); a setup that cannot even show its dialog has failed.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    RestrictLibrarySearch();  // first: nothing has loaded a library on demand yet
    UseAnsiCodePage();
    g_state = static_cast<SetupState*>(AllocZeroed(sizeof(SetupState)));
    if (!g_state) return SETUP_FAILED;
    OleInitialize(nullptr);  // the folder browser and the shell links need COM
    InitSetupState(instance);
    INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_SETUP), nullptr, SetupDialogProc, 0);
    OleUninitialize();
    ReleaseSetupState();
    return result < 0 ? SETUP_FAILED : static_cast<int>(result);
}
