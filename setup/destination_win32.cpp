/*
 * Connects the destination search and the language marking of setup/core to the real registry,
 * environment, file system and list control. The core code reaches them through two tables of
 * callbacks, RealSystem and the LanguageListAccess built for each call. InitDestination runs the
 * whole path: it settles the folder, shows it, and lets it decide the language checks only when it
 * exists. The vendor and command line in g_state must be set before, and the language list filled.
 */
#include "setup/destination_win32.h"

#include <commctrl.h>

#include "resources/resource_ids.h"
#include "setup/core/dialog_rules.h"
#include "setup/core/install_records.h"
#include "setup/core/state.h"
#include "setup/language_list_win32.h"
#include "setup/registry_win32.h"
#include "setup/win32/log_win32.h"
#include "setup/win32/paths_win32.h"
#include "text/strings.h"

namespace {

bool ReadUninstallLocation(void*, const char* keyPath, char* out, uint32_t capacity) {
    return ReadRegistryText(MachineRegistryRoot(), keyPath, UNINSTALL_LOCATION_VALUE, out, capacity);
}

bool ReadInstallLocation(void*, const char* valueName, char* out, uint32_t capacity) {
    char keyPath[PATH_CAPACITY];
    // The key depends on the vendor, so it is built anew at each call.
    BuildInstallLocationKey(g_state->vendor, keyPath, PATH_CAPACITY);
    return ReadRegistryText(UserRegistryRoot(), keyPath, valueName, out, capacity);
}

bool ReadProgramFiles(void*, char* out, uint32_t capacity) {
    return ReadRegistryText(MachineRegistryRoot(), PROGRAM_FILES_KEY, PROGRAM_FILES_VALUE, out, capacity);
}

bool ReadEnvironment(void*, const char* name, char* out, uint32_t capacity) {
    // The call returns the length without the terminator on success, but the size needed with it
    // when the buffer is too small: 300 characters for a capacity of 260 give 301, which the test
    // below refuses. An absent or empty variable gives 0.
    DWORD n = GetEnvironmentVariableA(name, out, capacity);
    return n > 0 && n < capacity;  // a value that does not fit counts as absent
}

bool ReadWindowsDirectory(void*, char* out, uint32_t capacity) {
    UINT n = GetWindowsDirectoryA(out, capacity);
    return n > 0 && n < capacity;
}

bool IsPathMissing(void*, const char* path) { return PathMissing(path); }

// Filled by position, so the order must follow the members of DestinationSystem.
const DestinationSystem RealSystem = {ReadUninstallLocation, ReadInstallLocation, ReadProgramFiles, ReadEnvironment,
                                      ReadWindowsDirectory,  IsPathMissing,       nullptr};

int ListCount(void* list) { return static_cast<int>(SendMessageA(static_cast<HWND>(list), LVM_GETITEMCOUNT, 0, 0)); }

LanguageCode ListCodeAt(void* list, int index) { return GetLanguageCode(static_cast<HWND>(list), index); }

void ListUncheck(void* list, int index) {
    LVITEMA item = {};
    // The mask limits the change to the check box image; the row's selection and focus stay as
    // they are.
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = LANGUAGE_UNCHECKED_STATE;
    SendMessageA(static_cast<HWND>(list), LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&item));
}

}  // namespace

const DestinationSystem* RealDestinationSystem() { return &RealSystem; }

void MarkInstalledLanguages(HWND dialog, const char* destination) {
    HWND list = GetDlgItem(dialog, IDC_LANGUAGES);
    if (!list) return;
    // The list handle travels as the untyped last member and comes back to the three callbacks,
    // which cast it to HWND.
    LanguageListAccess access = {ListCount, ListCodeAt, ListUncheck, list};
    MarkInstalledLanguages(g_state, RealDestinationSystem(), &access, destination);
}

void PresetDestination(char* destination) {
    const SetupCommandLine* line = &g_state->commandLine;
    // A folder from the command line is taken as given, and the search does not run.
    if (line->hasDestination) {
        CopyBounded(destination, line->destination, PATH_CAPACITY);
        LogFormat("Destination (/D=): %s", destination);
        return;
    }
    // Indexed by DestinationSource, so the texts must keep that enum's order.
    static constexpr const char* SOURCES[] = {"none", "uninstall entry", "install location", "programs folder"};
    const DestinationSource source =
        FindDefaultDestination(g_state, RealDestinationSystem(), destination, PATH_CAPACITY);
    LogFormat("Destination (%s): %s", SOURCES[source], destination);
}

bool InitDestination(HWND dialog) {
    char destination[PATH_CAPACITY];
    PresetDestination(destination);
    SetDlgItemTextA(dialog, IDC_DESTINATION, destination);
    // The box already shows the folder by now; a missing one only leaves the language checks
    // untouched.
    if (PathMissing(destination)) return false;
    MarkInstalledLanguages(dialog, destination);
    return true;
}
