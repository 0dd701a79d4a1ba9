#include "setup/destination_win32.h"

#include <commctrl.h>
#include <sddl.h>

#include "resources/resource_ids.h"
#include "setup/core/dialog_rules.h"
#include "setup/core/install_rules.h"
#include "setup/language_list_win32.h"
#include "setup/win32/owners_win32.h"
#include "setup/win32/paths_win32.h"
#include "setup/registry_win32.h"
#include "setup/core/state.h"
#include "text/strings.h"

namespace {

// A string value as stored (its type is not checked). The buffer is zeroed
// first and its last byte forced to a terminator, so a value stored without
// one still ends within the buffer.
int ReadRegistryText(HKEY root, const char* keyPath, const char* valueName, char* out,
                     uint32_t capacity) {
    if (capacity == 0) return 0;
    for (uint32_t i = 0; i < capacity; ++i) out[i] = 0;
    RegistryKey key;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, key.out()) != ERROR_SUCCESS) return 0;
    DWORD size = capacity;
    LONG r = RegQueryValueExA(key.get(), valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(out),
                              &size);
    out[capacity - 1] = 0;
    return r == ERROR_SUCCESS;
}

int ReadUninstallLocation(void*, const char* keyPath, char* out, uint32_t capacity) {
    return ReadRegistryText(SetupRegistryRoots.machine, keyPath, UNINSTALL_LOCATION_VALUE, out, capacity);
}

int ReadInstallLocation(void*, const char* valueName, char* out, uint32_t capacity) {
    char keyPath[PATH_CAPACITY];
    BuildInstallLocationKey(g_state->vendor, keyPath, PATH_CAPACITY);
    return ReadRegistryText(SetupRegistryRoots.user, keyPath, valueName, out, capacity);
}

int ReadProgramFiles(void*, char* out, uint32_t capacity) {
    return ReadRegistryText(SetupRegistryRoots.machine, PROGRAM_FILES_KEY, PROGRAM_FILES_VALUE, out,
                            capacity);
}

int ReadEnvironment(void*, const char* name, char* out, uint32_t capacity) {
    DWORD n = GetEnvironmentVariableA(name, out, capacity);
    return n > 0 && n < capacity;  // a value that does not fit counts as absent
}

int ReadWindowsDirectory(void*, char* out, uint32_t capacity) {
    UINT n = GetWindowsDirectoryA(out, capacity);
    return n > 0 && n < capacity;
}

int IsPathMissing(void*, const char* path) { return PathMissing(path); }

const DestinationSystem RealSystem = {ReadUninstallLocation, ReadInstallLocation, ReadProgramFiles,
                                      ReadEnvironment,       ReadWindowsDirectory, IsPathMissing,
                                      nullptr};

int ListCount(void* list) {
    return static_cast<int>(SendMessageA(static_cast<HWND>(list), LVM_GETITEMCOUNT, 0, 0));
}

LanguageCode ListCodeAt(void* list, int index) {
    return GetLanguageCode(static_cast<HWND>(list), index);
}

void ListUncheck(void* list, int index) {
    LVITEMA item = {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = LANGUAGE_UNCHECKED_STATE;
    SendMessageA(static_cast<HWND>(list), LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&item));
}

// The programs folders as the system names them (the 64-bit and 32-bit
// ones on 64-bit Windows, as either kind of process sees the key).
constexpr const char* PROGRAM_FOLDER_VALUES[] = {PROGRAM_FILES_VALUE, "ProgramFilesDir (x86)",
                                                 "ProgramW6432Dir"};

bool InsideProgramFolders(const char* path) {
    for (const char* value : PROGRAM_FOLDER_VALUES) {
        char folder[PATH_CAPACITY];
        if (ReadRegistryText(SetupRegistryRoots.machine, PROGRAM_FILES_KEY, value, folder, PATH_CAPACITY) &&
            folder[0] && LiesInside(path, folder))
            return true;
    }
    return false;
}

}  // namespace

bool ReadInstalledVersion(char* out, uint32_t capacity) {
    char keyPath[LONG_PATH_CAPACITY];
    return BuildUninstallKeyPath(g_state->groupName, keyPath, LONG_PATH_CAPACITY) &&
           ReadRegistryText(SetupRegistryRoots.machine, keyPath, UNINSTALL_DISPLAY_VERSION_VALUE, out, capacity);
}

const DestinationSystem* RealDestinationSystem() { return &RealSystem; }

void CreateDestination(const char* destination) {
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
    if (!InsideProgramFolders(destination))
        ConvertStringSecurityDescriptorToSecurityDescriptorA(PROTECTED_FOLDER_ACCESS, SDDL_REVISION_1,
                                                             &security.lpSecurityDescriptor, nullptr);
    CreateDirectoryChain(destination, &security);
    LocalFree(security.lpSecurityDescriptor);
}

void MarkInstalledLanguages(HWND dialog, const char* destination) {
    HWND list = GetDlgItem(dialog, IDC_LANGUAGES);
    if (!list) return;
    LanguageListAccess access = {ListCount, ListCodeAt, ListUncheck, list};
    MarkInstalledLanguages(g_state, RealDestinationSystem(), &access, destination);
}

void InitDestination(HWND dialog) {
    char destination[PATH_CAPACITY];
    GetDefaultDestination(g_state, RealDestinationSystem(), destination, PATH_CAPACITY);
    SetDlgItemTextA(dialog, IDC_DESTINATION, destination);
    if (!PathMissing(destination)) {
        // An earlier installation: its languages decide, the shortcut boxes
        // stay as the template made them (unchecked, all visible).
        MarkInstalledLanguages(dialog, destination);
        return;
    }
    CheckDlgButton(dialog, IDC_START_MENU, BST_CHECKED);
    CheckDlgButton(dialog, IDC_DESKTOP_ICON, BST_CHECKED);
    if (QuickLaunchExists()) {
        CheckDlgButton(dialog, IDC_QUICK_LAUNCH_ICON, BST_CHECKED);
    } else {
        ShowWindow(GetDlgItem(dialog, IDC_QUICK_LAUNCH_ICON), SW_HIDE);
    }
}
