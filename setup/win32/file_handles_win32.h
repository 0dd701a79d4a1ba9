// Files handled through the handle they were opened with, never again by
// name: a file opened once cannot be swapped for another between a test and
// what follows it. Both programs work on a folder a user may reach.
#pragma once
#include <windows.h>

// A file at a target is taken to be moved aside, to have its read-only
// flag cleared and to be deleted; whoever else has it open may go on
// reading and writing it, but one that does not share deletion (a program
// holding it in use) makes the open fail.
constexpr DWORD REPLACED_ACCESS = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Time (written; all zero: as it is) and attributes through the handle.
BOOL SetTimeAndAttributes(HANDLE file, const FILETIME* written, DWORD attributes);
// Deletes the file through its handle (a read-only one too: its flag goes
// first) and closes the handle. FALSE when the system refuses (a program
// still mapped).
BOOL DeleteFileThrough(HANDLE file);

// ---- Working in one folder through its handle
// A folder is opened once (OpenFolder) and every file in it is then
// created, opened and renamed relative to that handle: a folder above it
// renamed and a link put under its name meanwhile (between a check and
// the writes, or while a question waits for the user) redirects nothing.
// The names are a file's name alone, never a path.

// The folder at path, held until CloseHandle, shared for reading and
// writing only: nobody can rename or delete the folder itself meanwhile.
// Null when it cannot be opened (GetLastError says why), is a file
// (ERROR_DIRECTORY), is itself a link, or its full path as the system
// resolves it is another (a folder above it is a link; both
// ERROR_REPARSE_TAG_MISMATCH). Short names in path count as their long
// forms.
HANDLE OpenFolder(const char* path);
// The file name in folder, opened (disposition: FILE_OPEN) or created
// (FILE_CREATE: never over anything that is there), as itself when it is
// a link, never a folder; access includes SYNCHRONIZE (the generic rights
// do). INVALID_HANDLE_VALUE when it cannot be, with the system error for
// GetLastError.
HANDLE OpenInFolder(HANDLE folder, const char* name, DWORD access, DWORD share, DWORD disposition);
// Renames the file through its handle to name in folder; over an existing
// file only with replace. FALSE with GetLastError's error otherwise.
BOOL RenameInFolder(HANDLE file, HANDLE folder, const char* name, BOOL replace);
// Deletes what a killed setup run left in folder: the files whose names
// IsInstallLeftoverName knows (never a folder or a link, nor a file with
// other names elsewhere), listed through the folder's handle and each
// opened relative to it.
void RemoveInstallLeftovers(HANDLE folder);
