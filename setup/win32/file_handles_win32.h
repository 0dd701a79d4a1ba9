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

// The file at path, opened once without following a link (a link is
// opened as itself); INVALID_HANDLE_VALUE when it cannot be.
HANDLE OpenExisting(const char* path, DWORD access, DWORD share, DWORD flags);
// Time (written; all zero: as it is) and attributes through the handle.
BOOL SetTimeAndAttributes(HANDLE file, const FILETIME* written, DWORD attributes);
// Renames the file to the full path through its handle (which needs
// DELETE access); over an existing file only with replace.
BOOL RenameThrough(HANDLE file, const char* path, BOOL replace);
// Deletes the file through its handle (a read-only one too: its flag goes
// first) and closes the handle. FALSE when the system refuses (a program
// still mapped).
BOOL DeleteFileThrough(HANDLE file);
// Deletes what a killed setup run left in folder: the files whose names
// IsInstallLeftoverName knows (never a folder or a link).
void RemoveInstallLeftovers(const char* folder);
