#include "setup/install_win32.h"

#include <commctrl.h>

#include "engine/extract.h"
#include "resources/resource_ids.h"
#include "setup/closer_win32.h"
#include "setup/install_rules.h"
#include "setup/language_list_win32.h"
#include "setup/messages_win32.h"
#include "setup/name_rules.h"
#include "setup/owners_win32.h"
#include "setup/paths_win32.h"
#include "setup/registry_win32.h"
#include "setup/shortcuts_win32.h"
#include "setup/state.h"
#include "setup/string_tables.h"
#include "setup/strings.h"

RegistryRoots SetupRegistryRoots = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};

namespace {

int IsLanguageUnchecked(void* dialog, LanguageCode code) {
    HWND list = GetDlgItem(static_cast<HWND>(dialog), IDC_LANGUAGES);
    if (!list) return 0;
    int index = FindLanguageItem(list, code);
    if (index < 0) return 0;
    return !IsLanguageChosen(GetLanguageState(list, index));
}

void SetRegistryText(HKEY key, const char* valueName, const char* text) {
    RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   TextLength(text) + 1);
}

void SetOrDeleteRegistryText(HKEY key, const char* valueName, const char* text) {
    if (text[0]) {
        SetRegistryText(key, valueName, text);
    } else {
        RegDeleteValueA(key, valueName);
    }
}

bool CreateKeyForWriting(HKEY root, const char* keyPath, RegistryKey* key) {
    return RegCreateKeyExA(root, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                           key->out(), nullptr) == ERROR_SUCCESS;
}

void CreateTickedShortcuts(HWND dialog, const char* mainProgram) {
    if (IsDlgButtonChecked(dialog, IDC_START_MENU) == BST_CHECKED) CreateStartMenuGroup(mainProgram);
    if (IsDlgButtonChecked(dialog, IDC_DESKTOP_ICON) == BST_CHECKED)
        CreateDesktopShortcut(mainProgram, g_state->groupName);
    if (IsDlgButtonChecked(dialog, IDC_QUICK_LAUNCH_ICON) == BST_CHECKED)
        CreateQuickLaunchShortcut(mainProgram, g_state->groupName);
}

void ShowSuccess(HWND dialog) {
    char message[PATH_CAPACITY];
    if (!BuildSuccessMessage(g_state->stringTable, g_state->groupName, message)) return;
    char caption[PATH_CAPACITY];
    caption[0] = 0;
    GetWindowTextA(dialog, caption, PATH_CAPACITY);
    ShowMessage(dialog, message, caption, MB_ICONINFORMATION);
}

}  // namespace

int InstallCallback(char* name, const uint8_t*, uint32_t, void* userValue) {
    InstallJob* job = static_cast<InstallJob*>(userValue);
    HWND dialog = static_cast<HWND>(job->dialog);
    char target[PATH_CAPACITY];
    if (!PlanInstallEntry(g_state, job, name, target, IsLanguageUnchecked, dialog)) {
        name[0] = 0;
        return 0;
    }
    if (!PathMissing(target)) {
        // A read-only file of an earlier installation refuses deletion, and
        // the engine could then not create the new one: clear the flag first.
        DWORD attributes = GetFileAttributesA(target);
        if ((attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            SetFileAttributesA(target, attributes & ~FILE_ATTRIBUTE_READONLY);
        DeleteFileA(target);
    }
    CopyBounded(name, target, PATH_CAPACITY);
    SetDlgItemTextA(dialog, IDC_STATUS, target);
    return 0;
}

int RunInstallation(HWND dialog) {
    InstallJob job = {};
    job.dialog = dialog;
    if (!GetDlgItemTextA(dialog, IDC_DESTINATION, job.destination, PATH_CAPACITY)) return -1;
    if (!job.destination[0]) return -1;
    HWND combo = GetDlgItem(dialog, IDC_EDITION);
    if (!combo) return -1;
    LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (index < 0) index = 0;
    SetEditionCode(&job, static_cast<EditionCode>(SendMessageA(combo, CB_GETITEMDATA,
                                                               static_cast<WPARAM>(index), 0)));

    if (CheckGroupName(g_state->groupName) != NAMEPART_OK) {
        ShowStringMessage(dialog, TEXT_BROKEN_FILE, g_state->archivePath, MB_ICONERROR);
        return INSTALL_BAD_GROUP;
    }

    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // No "insert a disk" boxes from the system for the rest of the program.
    SetErrorMode(SEM_FAILCRITICALERRORS);
    CreateDirectoryChain(job.destination);  // an existing folder is fine

    CloseRunningInstances(nullptr);  // before anything is extracted
    int r = ExtractArchive(g_state->archivePath, InstallCallback, &job);
    if (r != EXTRACT_OK) {
        SetCursor(previous);
        if (r == EXTRACT_CREATE_FAILED) {
            ShowSystemError(dialog, ERROR_CANNOT_MAKE, nullptr);
        } else {
            ShowStringMessage(dialog, TEXT_BROKEN_FILE, g_state->archivePath, MB_ICONERROR);
        }
        return r;
    }
    SetDlgItemTextA(dialog, IDC_STATUS, "");
    WriteInstallLocation(job.destination);
    WriteUninstallEntry(job.destination, job.mainProgram);
    if (job.mainProgram[0]) CreateTickedShortcuts(dialog, job.mainProgram);
    SetCursor(previous);
    ShowSuccess(dialog);
    return 0;
}

void WriteInstallLocation(const char* destination) {
    if (!g_state->productId[0]) return;
    RegistryKey key;
    if (!CreateKeyForWriting(SetupRegistryRoots.user, INSTALL_LOCATION_KEY, &key)) return;
    SetRegistryText(key.get(), g_state->productId, destination);
}

void WriteUninstallEntry(const char* destination, const char* mainProgram) {
    char keyPath[LONG_PATH_CAPACITY];
    // Without a group name the path would name the Uninstall key itself.
    if (!BuildUninstallKeyPath(g_state->groupName, keyPath, LONG_PATH_CAPACITY)) return;
    RegistryKey key;
    // No right to write there (a setup that was not raised): no entry.
    if (!CreateKeyForWriting(SetupRegistryRoots.machine, keyPath, &key)) return;
    char uninstallString[LONG_PATH_CAPACITY];
    BuildUninstallString(destination, uninstallString, LONG_PATH_CAPACITY);
    SetRegistryText(key.get(), UNINSTALL_DISPLAY_NAME_VALUE, g_state->groupName);
    SetRegistryText(key.get(), UNINSTALL_STRING_VALUE, uninstallString);
    SetRegistryText(key.get(), UNINSTALL_LOCATION_VALUE, destination);
    SetOrDeleteRegistryText(key.get(), UNINSTALL_DISPLAY_VERSION_VALUE, g_state->productVersion);
    SetOrDeleteRegistryText(key.get(), UNINSTALL_DISPLAY_ICON_VALUE, mainProgram);
}
