#include <windows.h>
#include <commctrl.h>

#include "setup/dialog_win32.h"
#include "setup/state.h"

void InitSetupState(HINSTANCE instance) {
    InitCommonControls();  // the list view's class must exist before the dialog
    ResetSetupState(g_state);
    g_state->icon = LoadIconA(instance, MAKEINTRESOURCEA(1));
    // The system's default language, not the user's: it says what the
    // machine's Windows speaks.
    SelectLanguage(g_state, GetSystemDefaultLangID());
    GetModuleFileNameA(GetModuleHandleA(nullptr), g_state->archivePath, PATH_CAPACITY);
}
