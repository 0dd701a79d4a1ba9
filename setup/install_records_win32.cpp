#include "setup/install_records_win32.h"

#include <windows.h>

#include "setup/core/install_records.h"
#include "setup/core/state.h"
#include "setup/registry_win32.h"
#include "text/strings.h"

void WriteInstallLocation(const char* destination) {
    if (!g_state->productId[0]) return;
    RegistryKey key;
    char keyPath[PATH_CAPACITY];
    BuildInstallLocationKey(g_state->vendor, keyPath, PATH_CAPACITY);
    if (!CreateKeyForWriting(UserRegistryRoot(), keyPath, &key)) return;
    WriteRegistryText(key.get(), g_state->productId, destination);
}

void WriteUninstallEntry(const char* destination, const char* mainProgram, uint64_t installedBytes) {
    char keyPath[LONG_PATH_CAPACITY];
    // Without a group name the path would name the Uninstall key itself.
    if (!BuildUninstallKeyPath(g_state->groupName, keyPath, LONG_PATH_CAPACITY)) return;
    RegistryKey key;
    // No right to write there (a setup that was not raised): no entry.
    if (!CreateKeyForWriting(MachineRegistryRoot(), keyPath, &key)) return;
    char uninstallString[LONG_PATH_CAPACITY];
    BuildUninstallString(destination, uninstallString, LONG_PATH_CAPACITY);
    WriteRegistryText(key.get(), UNINSTALL_DISPLAY_NAME_VALUE, g_state->groupName);
    WriteRegistryText(key.get(), UNINSTALL_STRING_VALUE, uninstallString);
    WriteRegistryText(key.get(), UNINSTALL_LOCATION_VALUE, destination);
    WriteOrDeleteRegistryText(key.get(), UNINSTALL_DISPLAY_VERSION_VALUE, g_state->productVersion);
    WriteOrDeleteRegistryText(key.get(), UNINSTALL_DISPLAY_ICON_VALUE, mainProgram);
    WriteOrDeleteRegistryText(key.get(), UNINSTALL_PUBLISHER_VALUE, g_state->company);
    WriteOrDeleteRegistryText(key.get(), UNINSTALL_ABOUT_URL_VALUE, g_state->aboutUrl);
    WriteOrDeleteRegistryText(key.get(), UNINSTALL_HELP_LINK_VALUE, g_state->helpUrl);
    AddQuietSwitch(uninstallString, LONG_PATH_CAPACITY);
    WriteRegistryText(key.get(), UNINSTALL_QUIET_STRING_VALUE, uninstallString);
    WriteRegistryNumber(key.get(), UNINSTALL_ESTIMATED_SIZE_VALUE, EstimatedSizeKiB(installedBytes));
    WriteRegistryNumber(key.get(), UNINSTALL_NO_MODIFY_VALUE, 1);
    WriteRegistryNumber(key.get(), UNINSTALL_NO_REPAIR_VALUE, 1);
}

bool ReadInstalledVersion(char* out, uint32_t capacity) {
    char keyPath[LONG_PATH_CAPACITY];
    return BuildUninstallKeyPath(g_state->groupName, keyPath, LONG_PATH_CAPACITY) &&
           ReadRegistryText(MachineRegistryRoot(), keyPath, UNINSTALL_DISPLAY_VERSION_VALUE, out, capacity);
}
