#include "setup/install_win32.h"

#include <commctrl.h>
#include <objbase.h>

#include "resources/resource_ids.h"
#include "setup/answering_win32.h"
#include "setup/closer_win32.h"
#include "setup/destination_win32.h"
#include "setup/entry_files_win32.h"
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

static_assert(SYSTEM_ERROR_NOT_ENOUGH_MEMORY == ERROR_NOT_ENOUGH_MEMORY &&
                  SYSTEM_ERROR_WRITE_FAULT == ERROR_WRITE_FAULT &&
                  SYSTEM_ERROR_HANDLE_DISK_FULL == ERROR_HANDLE_DISK_FULL &&
                  SYSTEM_ERROR_CANNOT_MAKE == ERROR_CANNOT_MAKE &&
                  SYSTEM_ERROR_DISK_FULL == ERROR_DISK_FULL &&
                  SYSTEM_ERROR_FILENAME_EXCED_RANGE == ERROR_FILENAME_EXCED_RANGE,
              "the neutral rules name the system's error codes");

RegistryRoots SetupRegistryRoots = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};

namespace {

// Everything the user could press or change while the run works.
constexpr int INPUT_CONTROLS[] = {IDC_INSTALL,    IDCANCEL,         IDC_EDITION,
                                  IDC_LANGUAGES,  IDC_DESTINATION,  IDC_BROWSE,
                                  IDC_START_MENU, IDC_DESKTOP_ICON, IDC_QUICK_LAUNCH_ICON};

bool installationRunning = false;

// The work of the run's own thread and what it found; the engine's user
// value.
struct InstallRun {
    InstallJob* job;
    int result;
    ExtractReport report;
    PendingFile pending;  // the entry being written
};

int IsLanguageUnchecked(void* dialog, LanguageCode code) {
    HWND list = GetDlgItem(static_cast<HWND>(dialog), IDC_LANGUAGES);
    if (!list) return 0;
    int index = FindLanguageItem(list, code);
    if (index < 0) return 0;
    return !IsLanguageChosen(GetLanguageState(list, index));
}

// EntryCallback of the run: plans the entry and creates its file, whose
// handle the engine then writes through (OpenInstallOutput). Nonzero ends
// the run after a failure of the setup's own (job->failure).
int InstallCallback(char* name, const uint8_t*, uint32_t, void* userValue) {
    InstallRun* run = static_cast<InstallRun*>(userValue);
    InstallJob* job = run->job;
    if (job->failure) return 1;  // the previous entry could not take its place
    char target[PATH_CAPACITY];
    switch (PlanInstallEntry(g_state, job, name, target, IsLanguageUnchecked, job->dialog)) {
    case PLAN_SKIP:
        name[0] = 0;
        return 0;
    case PLAN_TOO_LONG:
        job->failure = INSTALL_NAME_TOO_LONG;
        return 1;
    default:
        break;
    }
    if (!CreatePendingFile(job, target, &run->pending)) return 1;
    CopyBounded(name, target, PATH_CAPACITY);
    SetDlgItemTextA(static_cast<HWND>(job->dialog), IDC_STATUS, target);
    return 0;
}

bool OpenInstallOutput(const char*, const FileHeader*, void* userValue, OutputSink* sink, uint32_t*) {
    InstallRun* run = static_cast<InstallRun*>(userValue);
    sink->write = WritePendingFile;
    sink->context = &run->pending;
    return run->pending.handle != nullptr;
}

// A written entry that is complete and checked takes its place; any other
// outcome removes its file.
void OnInstallEntryDone(const FileHeader* header, const char*, EntryStatus status, void* userValue) {
    InstallRun* run = static_cast<InstallRun*>(userValue);
    if (!run->pending.handle) return;  // skipped
    if (status == ENTRY_OK) {
        CompletePendingFile(&run->pending, header);
        CommitPendingFile(run->job, &run->pending);
        return;
    }
    DiscardPendingFile(&run->pending);
    // The engine ends the run with its own code for a failed entry; an
    // entry it passes without having unpacked it is no complete file.
    if (!run->job->failure) run->job->failure = EXTRACT_BAD_CRC;
}

void EnableInput(HWND dialog, BOOL enable) {
    for (int id : INPUT_CONTROLS) EnableWindow(GetDlgItem(dialog, id), enable);
    EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, enable ? MF_ENABLED : MF_GRAYED);
    // The focus may have been on a control that was disabled.
    if (enable)
        SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_INSTALL)),
                     TRUE);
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
    // The shell's link objects live in a COM apartment of this thread.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (IsDlgButtonChecked(dialog, IDC_START_MENU) == BST_CHECKED) CreateStartMenuGroup(mainProgram);
    if (IsDlgButtonChecked(dialog, IDC_DESKTOP_ICON) == BST_CHECKED)
        CreateDesktopShortcut(mainProgram, g_state->groupName);
    if (IsDlgButtonChecked(dialog, IDC_QUICK_LAUNCH_ICON) == BST_CHECKED)
        CreateQuickLaunchShortcut(mainProgram, g_state->groupName);
    if (SUCCEEDED(com)) CoUninitialize();
}

// The result of the run: 0, or the code that ended it with the system's
// error for it. A failure of the setup's own stops the engine through the
// callback, which leaves the engine's result at EXTRACT_OK.
int Outcome(const InstallRun* run, uint32_t* systemError) {
    if (run->result != EXTRACT_OK) {
        *systemError = run->report.systemError;
        return run->result;
    }
    *systemError = run->job->systemError;
    return run->job->failure;
}

// The run's own thread: the running copies are closed, the archive
// extracted, and after a success the installation recorded and the ticked
// shortcuts made (the shell can take its time with them).
DWORD WINAPI InstallWorker(LPVOID parameter) {
    InstallRun* run = static_cast<InstallRun*>(parameter);
    InstallJob* job = run->job;
    CloseRunningInstances(nullptr);  // before anything is extracted
    ExtractObserver observer = {};
    observer.onEntryDone = OnInstallEntryDone;
    observer.openOutput = OpenInstallOutput;
    run->result = ExtractArchiveFromStream(g_state->archive, InstallCallback, run, &observer, &run->report);
    DiscardPendingFile(&run->pending);  // a run that ended inside an entry
    uint32_t systemError;
    if (Outcome(run, &systemError) != EXTRACT_OK) return 0;
    HWND dialog = static_cast<HWND>(job->dialog);
    SetDlgItemTextA(dialog, IDC_STATUS, "");
    WriteInstallLocation(job->destination);
    WriteUninstallEntry(job->destination, job->mainProgram);
    if (job->mainProgram[0]) CreateTickedShortcuts(dialog, job->mainProgram);
    return 0;
}

void ShowFailure(HWND dialog, int result, uint32_t systemError) {
    uint32_t code = FailureSystemError(result, systemError);
    if (code) {
        ShowSystemError(dialog, code, nullptr);
    } else {
        ShowStringMessage(dialog, FailureTextId(result), g_state->archivePath, MB_ICONERROR);
    }
}

void ShowSuccess(HWND dialog) {
    char message[PATH_CAPACITY];
    if (!BuildSuccessMessage(g_state->stringTable, g_state->groupName, message)) return;
    char caption[PATH_CAPACITY];
    caption[0] = 0;
    GetWindowTextA(dialog, caption, PATH_CAPACITY);
    ShowMessage(dialog, message, caption, MB_ICONINFORMATION);
}

// InstallWorker on a thread of its own while the dialog answers; its
// outcome.
int InstallAnswering(HWND dialog, InstallJob* job, uint32_t* systemError) {
    InstallRun run = {job, EXTRACT_OK, {}, {}};
    installationRunning = true;
    EnableInput(dialog, FALSE);
    RunWhileAnswering(dialog, InstallWorker, &run);
    installationRunning = false;
    return Outcome(&run, systemError);
}

}  // namespace

bool IsInstallationRunning() { return installationRunning; }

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

    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // No "insert a disk" boxes from the system for the rest of the program.
    SetErrorMode(SEM_FAILCRITICALERRORS);
    int result = EXTRACT_OK;
    uint32_t systemError = 0;
    if (CheckGroupName(g_state->groupName) != NAMEPART_OK) {
        result = INSTALL_BAD_GROUP;
    } else if (GetWindowTextLengthA(GetDlgItem(dialog, IDC_DESTINATION)) >=
               static_cast<int>(PATH_CAPACITY)) {
        result = INSTALL_NAME_TOO_LONG;  // the edit box holds more than was read
    } else if (!IsAbsolutePath(job.destination)) {
        result = INSTALL_RELATIVE_DESTINATION;
    } else if (LiesBehindLink(job.destination)) {
        result = INSTALL_DESTINATION_LINK;
    } else {
        CreateDestination(job.destination);  // an existing folder is fine
        result = InstallAnswering(dialog, &job, &systemError);
    }
    SetCursor(previous);
    if (result != EXTRACT_OK) {
        EnableInput(dialog, TRUE);
        ShowFailure(dialog, result, systemError);
        return result;
    }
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
