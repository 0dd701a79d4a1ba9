// The setup dialog (resource 1000): program start-up state, the dialog
// procedure and its start sequence, the edition combo box, the language
// list's column and context menu, and the folder browser.
#pragma once
#include <windows.h>

#include <cstdint>

#include "setup/dialog_rules.h"
#include "setup/language.h"

// ---- Start-up (WinMain calls it after OleInitialize)
// Common controls, cleared state, icon 1, interface language (for the
// system's default language), own path and own file (SetupState.archive).
void InitSetupState(HINSTANCE instance);
// Closes the own file and releases g_state.
void ReleaseSetupState();

// ---- Dialog
INT_PTR CALLBACK SetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void InitSetupDialog(HWND dialog);
void CenterWindow(HWND window);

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
void InsertListColumns(HWND list, const ListColumn* columns);
void SetListColumnTexts(HWND list, const ListColumn* columns);
void AddFixedLanguages(HWND list);
void ShowLanguageMenu(HWND dialog);

// ---- Folder browser behind "..."
void BrowseForDestination(HWND dialog, int editId);
int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM lParam, LPARAM data);
// path (260 bytes) := its full form, when the system can give one.
void MakeFullPath(char* path);
