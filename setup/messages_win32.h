// Texts on windows and the message boxes through which the setup program
// reports everything.
#pragma once
#include <windows.h>

#include <cstdint>

// The function that shows message boxes: MessageBoxA while null (as it
// starts). Tests point it at a recorder so that no box waits for a click.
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
// The text id of the active table with its %s filled in (the texts that
// take fewer ignore the others) in a box under the window's caption; the
// button pressed.
int ShowFormattedMessage(HWND window, uint16_t id, UINT type, const char* first, const char* second = nullptr,
                         const char* third = nullptr);
