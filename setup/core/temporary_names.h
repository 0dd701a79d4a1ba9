// Temporary names of the install run, beside the targets in the destination
// folder: every entry is written under a new name and put in place only
// once every entry is complete, each old file moved aside under a backup
// name first (setup/entry_files_win32.h). The names say whose they are to a
// user who finds one, and a later run or the uninstaller takes them for
// what a killed run left.
#pragma once
#include <cstdint>

enum TemporaryKind { TEMPORARY_NEW, TEMPORARY_BACKUP };

// out := the target's folder + "~setupkit-new-" or "~setupkit-old-" +
// counter in hexadecimal ("~setupkit-new-1F"). False when the name does not
// fit. The Win32 side takes the next name it can create anew.
bool BuildTemporaryPath(const char* targetPath, TemporaryKind kind, uint32_t counter, char* out, uint32_t capacity);
// True for a name part BuildTemporaryPath makes (ASCII case ignored).
bool IsInstallLeftoverName(const char* namePart);
