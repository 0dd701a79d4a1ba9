// The setup dialog (resource 1000): program start-up state, the dialog
// procedure and its start sequence, its exit code, what follows the
// display's scale, the edition combo box, the language list's column and
// context menu, and the folder browser.
#pragma once
#include <windows.h>

#include <cstdint>

#include "setup/core/dialog_rules.h"
#include "setup/core/packed_codes.h"

// ---- Start-up (WinMain calls it after OleInitialize)
// Common controls, cleared state, icon 1, interface language (for the
// system's default language), own path and own file (SetupState.archive).
void InitSetupState(HINSTANCE instance);
// Closes the own file and releases g_state.
void ReleaseSetupState();

// ---- Dialog
// The dialog's result is the program's exit code, in the codes deployment
// tools know from Windows Installer: installed; cancelled by the user
// (Cancel, Esc, the close box) before anything failed (a destination
// refused before anything was written is no failure); or left after a
// failure the user was shown, a broken setup's message at the start
// included.
enum SetupExitCode : int {
    SETUP_INSTALLED = 0,
    SETUP_CANCELLED = ERROR_INSTALL_USEREXIT,  // 1602
    SETUP_FAILED = ERROR_INSTALL_FAILURE,      // 1603
};
INT_PTR CALLBACK SetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void InitSetupDialog(HWND dialog);
void CenterWindow(HWND window);

// ---- Display scale
// The dialog units scale the template with the DPI of the monitor the
// dialog is on; these follow it by hand.
// The header's font and icon, the language list's column widths and its
// check boxes, made again for dpi.
void FitToDpi(HWND dialog, UINT dpi);
// The header icon (control IDC_HEADER_ICON) at the size dpi asks for,
// taken from the icon resource's images, a larger one scaled down where
// none has that size; on systems before Vista the template's stays.
void ShowHeaderIcon(HWND dialog, UINT dpi);

// ---- Edition combo box (all sends go through SendToControl: a null
// control gets nothing and answers 0)
LRESULT SendToControl(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
int ComboAddItem(HWND combo, const char* text, uint32_t data);
LRESULT ComboSetSelection(HWND combo, int index);
// source is "prefix/label": adds label with the prefix as EditionCode.
void AddEditionItem(HWND combo, const char* source);
void FillEditionCombo(HWND dialog);
int IsNtPlatform();

// ---- Language list set-up and context menu
// Inserts the columns, a filling one as wide as the list leaves at its DPI.
void InsertListColumns(HWND list, const ListColumn* columns);
// The columns' widths again, after the list changed its size or DPI.
void FitListColumns(HWND list, const ListColumn* columns, UINT dpi);
void SetListColumnTexts(HWND list, const ListColumn* columns);
void AddFixedLanguages(HWND list);
void ShowLanguageMenu(HWND dialog);

// ---- Folder browser behind "..."
void BrowseForDestination(HWND dialog, int editId);
int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM lParam, LPARAM data);
// path (260 bytes) := its full form, when the system can give one.
void MakeFullPath(char* path);
