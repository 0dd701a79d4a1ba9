// The installation run behind OK and its registry records.
#pragma once
#include <windows.h>

#include <cstdint>

#include "engine/extract.h"

// 0 on success (the dialog then closes); -1 when the destination is empty
// or the edition box is missing; else the code that ended the run (an
// EXTRACT_ or INSTALL_ code), after one message box. A destination that is
// no absolute path, or lies in or behind a junction or symbolic link, is
// refused before anything is written. The running copies of
// the product are closed, the archive extracted, the installation recorded
// and the shortcuts made on a thread of its own while the dialog answers,
// its input controls and close box disabled (and enabled again after a
// failure).
int RunInstallation(HWND dialog);
// True while RunInstallation works: the dialog then takes no commands.
bool IsInstallationRunning();
// HKEY_CURRENT_USER\Software\Kelmora, value productId := destination.
void WriteInstallLocation(const char* destination);
// HKEY_LOCAL_MACHINE\...\Uninstall\{groupName}: DisplayName, the quoted
// UninstallString, InstallLocation, and DisplayVersion and DisplayIcon
// (the main program) when there are such; a value without data goes, so
// that none of an earlier installation stays wrong. Nothing without a
// group name.
void WriteUninstallEntry(const char* destination, const char* mainProgram);
