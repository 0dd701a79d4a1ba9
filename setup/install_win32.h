// The installation run behind OK and its registry records.
#pragma once
#include <windows.h>

#include <cstdint>

// 0 on success (the dialog then closes); -1 when the destination is empty
// or the edition box is missing; else the failed ExtractArchive result,
// after one message box.
int RunInstallation(HWND dialog);
// EntryCallback of the run; userValue is the InstallJob. Always 0.
int InstallCallback(char* name, const uint8_t* data, uint32_t size, void* userValue);
// HKEY_CURRENT_USER\Software\Kelmora, value productId := destination.
void WriteInstallLocation(const char* destination);
// HKEY_LOCAL_MACHINE\...\Uninstall\{groupName}: DisplayName, the quoted
// UninstallString, InstallLocation, and DisplayVersion and DisplayIcon
// (the main program) when there are such; a value without data goes, so
// that none of an earlier installation stays wrong. Nothing without a
// group name.
void WriteUninstallEntry(const char* destination, const char* mainProgram);
