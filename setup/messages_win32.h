// Texts on windows and the message boxes through which the setup program
// reports everything.
#pragma once
#include <windows.h>

#include <cstdint>

// The function that shows message boxes: MessageBoxA. Tests point it at a
// recorder so that no box waits for a click.
typedef int(WINAPI* MessageBoxFn)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
extern MessageBoxFn ShowMessageBox;

// Caption (first id, unless 0) and control texts (the following ids, each
// both text and control id) from the active string table.
void ApplyDialogTexts(HWND window, const uint16_t* ids);
// A box with the text; the caption cut to its name part. An empty or null
// text shows nothing and gives IDCANCEL (2). A null owner is the active
// window.
int ShowMessage(HWND owner, const char* text, const char* caption, UINT type);
// The text with that id from the active table.
int ShowStringMessage(HWND owner, uint16_t id, const char* caption, UINT type);
// The system's text for the error code (0: GetLastError ()) with the error
// icon; caption null means DefaultCaption. No code: 0, no system text: 2.
int ShowSystemError(HWND owner, DWORD code, const char* caption);
