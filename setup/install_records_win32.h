// What a successful install records in the registry after its files are
// in place (setup/core/install_records.h for the names and texts): the
// install location and the uninstall entry; and what an earlier
// installation recorded, which the next run reads.
#pragma once
#include <cstdint>

// HKEY_CURRENT_USER\Software\{vendor, else Kelmora}, value productId :=
// destination. Nothing without a product id.
void WriteInstallLocation(const char* destination);
// HKEY_LOCAL_MACHINE\...\Uninstall\{groupName}: DisplayName, the quoted
// UninstallString and QuietUninstallString (with /S), InstallLocation,
// EstimatedSize (installedBytes in KiB), NoModify and NoRepair (1), and
// DisplayVersion, DisplayIcon (the main program), Publisher, URLInfoAbout
// and HelpLink when there are such; a value without data goes, so that
// none of an earlier installation stays wrong. Nothing without a group
// name.
void WriteUninstallEntry(const char* destination, const char* mainProgram, uint64_t installedBytes);
// The DisplayVersion of the product's uninstall entry (group name's key):
// true, or false with out empty when there is none.
bool ReadInstalledVersion(char* out, uint32_t capacity);
