// Our uninstaller's data (setup/core/uninstall_data.h) read from a file:
// the uninstaller reads its own, and a setup the one of the UnInst.exe
// that the previous version of the product left in the destination
// (setup/previous_version_win32.h).
#pragma once
#include <windows.h>

#include "setup/core/uninstall_data.h"

// The data behind the open file's image: its payload (AllocZeroed; the
// caller frees it with FreeBlock), parsed into data, which points into
// it. Null when the file carries no data of this format version, or data
// that does not parse.
char* ReadUninstallData(HANDLE file, UninstallData* data);

// Whether the file open for reading (from its start) is one of the listed
// name's versions: its size first (a file of no listed size is not read),
// then its CRC-32. False too when it cannot be read whole.
bool IsListedVersion(HANDLE file, const char* listed);
