// The setup dialog (resource 1000): the dialog procedure, which only
// dispatches, and its start sequence.
#pragma once
#include <windows.h>

// The dialog's result is the program's exit code (SetupExitCode,
// setup/core/install_outcome.h).
INT_PTR CALLBACK SetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Centres the window, shows the icon, the texts, the language list and the
// editions, runs the pre-scan, then shows the default destination and
// presets the languages and shortcut boxes; a broken setup is reported last.
void InitSetupDialog(HWND dialog);
void CenterWindow(HWND window);
