// NotesEd.dll, the sample program's own library: the notes file (where it
// lives, loading it into an edit control and saving it back) and the
// interface texts from the language files the setup installed beside it.
#pragma once
#include <windows.h>

#ifdef NOTESED_BUILD
#define NOTESED_API extern "C" __declspec(dllexport)
#else
#define NOTESED_API extern "C" __declspec(dllimport)
#endif

constexpr DWORD NOTES_TEXT_CAPACITY = 128;

// The texts of a language file's [Texts] section; built-in English where a
// key or the whole file is missing.
struct NotesTexts {
    char title[NOTES_TEXT_CAPACITY];       // Title
    char fileMenu[NOTES_TEXT_CAPACITY];    // File
    char save[NOTES_TEXT_CAPACITY];        // Save
    char exit[NOTES_TEXT_CAPACITY];        // Exit
    char askSave[NOTES_TEXT_CAPACITY];     // AskSave: the question on closing with unsaved changes
    char openFailed[NOTES_TEXT_CAPACITY];  // OpenFailed: shown before the file and the system's reason
    char saveFailed[NOTES_TEXT_CAPACITY];  // SaveFailed: likewise
};

// Fills texts from the file (Windows-1252, or UTF-16 LE with its byte-order
// mark); returns FALSE, leaving the English texts, when it cannot be read.
NOTESED_API BOOL NotesLoadTexts(const char* languageFile, NotesTexts* texts);

// Notes.txt in the user's application-data folder ("Kelmora Notes", made
// when missing), else beside the program.
NOTESED_API void NotesDefaultFile(char* path, DWORD capacity);

// The file's text into the edit control (a missing file is an empty note);
// the control is left unmodified.
NOTESED_API BOOL NotesLoad(HWND edit, const char* path);
// The edit control's text into the file; clears its modified flag.
NOTESED_API BOOL NotesSave(HWND edit, const char* path);
