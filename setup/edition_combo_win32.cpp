/*
 * Fills the edition combo box from EditionSources and selects the starting edition. Each source
 * text is split into a label, which is shown, and a code, which is kept as the item's data so that
 * the choice can be read back without its text.
 */
#include "setup/edition_combo_win32.h"

#include "resources/resource_ids.h"
#include "setup/core/dialog_rules.h"
#include "setup/core/presets.h"
#include "setup/core/state.h"

LRESULT SendToControl(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

int ComboAddItem(HWND combo, const char* text, uint32_t data) {
    int index = static_cast<int>(SendToControl(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    // The data goes to the index CB_ADDSTRING returned, which in a sorted combo need not be the
    // last.
    SendToControl(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
    return index;
}

LRESULT ComboSetSelection(HWND combo, int index) {
    return SendToControl(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void AddEditionItem(HWND combo, const char* source) {
    char label[EDITION_SOURCE_CAPACITY];
    EditionCode code;
    if (ParseEditionSource(source, label, &code)) ComboAddItem(combo, label, code);
}

bool IsNtPlatform() {
    OSVERSIONINFOA version = {};
    // GetVersionExA fails unless the size is set first.
    version.dwOSVersionInfoSize = sizeof version;  // 148 bytes
    if (!GetVersionExA(&version)) return false;
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

void FillEditionCombo(HWND dialog) {
    HWND combo = GetDlgItem(dialog, IDC_EDITION);
    for (const char* source : EditionSources) AddEditionItem(combo, source);
    // The selection is a position, so it waits until the items are in.
    ComboSetSelection(combo, PresetEditionIndex(&g_state->commandLine, IsNtPlatform()));
}
