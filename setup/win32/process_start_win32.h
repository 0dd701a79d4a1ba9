// What the setup and the uninstaller do first, before anything loads a
// library or takes a path apart. Both ask for administrator rights and are
// usually started from a folder any program of the user can write to
// (Downloads, the temporary folder): a library placed there under the name
// of one the system loads on demand would run with those rights.
#pragma once

// Libraries come from the system folder only (SetDefaultDllDirectories with
// LOAD_LIBRARY_SEARCH_SYSTEM32; where Windows lacks it, at least not from
// the current folder). The programs import statically only what Windows
// always takes from the system (kernel32, user32, gdi32, advapi32, ole32, ntdll;
// comctl32 through the manifest; no C runtime); shell32, whose own imports the
// loader would look for beside the program, is loaded on first use, after
// this (setup/shell_library_win32.h).
void RestrictLibrarySearch();

// From here on, a junction or other redirection that someone without
// administrator rights made is not followed at all (the redirection-trust
// mitigation, where Windows has it). Called once the program holds its own
// file: a user's junction on the way to Downloads may not refuse that.
void RefuseUntrustedRedirection();

// The ANSI code page's lead bytes for the path helpers (text/strings.h).
void UseAnsiCodePage();
