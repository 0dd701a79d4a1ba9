#include "setup/install_win32.h"

#include <commctrl.h>
#include <objbase.h>

#include "engine/memory.h"
#include "resources/resource_ids.h"
#include "setup/answering_win32.h"
#include "setup/closer_win32.h"
#include "setup/core/dialog_rules.h"
#include "setup/destination_win32.h"
#include "setup/entry_files_win32.h"
#include "setup/core/install_rules.h"
#include "setup/language_list_win32.h"
#include "setup/messages_win32.h"
#include "setup/core/name_rules.h"
#include "setup/win32/owners_win32.h"
#include "setup/win32/paths_win32.h"
#include "setup/previous_version_win32.h"
#include "setup/win32/file_handles_win32.h"
#include "setup/win32/uninstall_data_win32.h"
#include "setup/registry_win32.h"
#include "setup/shortcuts_win32.h"
#include "setup/core/state.h"
#include "setup/core/string_tables.h"
#include "setup/core/versions.h"
#include "text/strings.h"
#include "setup/win32/wide_text_win32.h"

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

// Posted by the run's threads to the dialog: a path for the status line
// (lParam: a copy from AllocZeroed, freed by the handler), and the end
// of a step, each step's last message.
constexpr UINT WM_INSTALL_STATUS = WM_APP + 1;
constexpr UINT WM_INSTALL_STEP_ENDED = WM_APP + 2;

// The dialog thread's view of the run.
bool installationRunning = false;
bool stepEnded = false;

// The run's work on its own threads and what it found; the engine's user
// value.
struct InstallRun {
    InstallJob* job;
    ExtractResult result;   // the engine's, of the last pass
    ExtractReport report;
    PendingFile* files;     // one per entry the count found and per file of the previous version (AllocZeroed)
    uint32_t capacity, count;  // capacity: of the entries alone
    PreviousVersion previous;  // what the UnInst.exe in the destination says was installed
    PendingFile* current;   // the entry being written; null when skipped
    uint64_t spaceNeeded;   // of the entries to install, on the disk
    uint64_t installedBytes;  // of the entries written, for the uninstall entry
    int copiesRunning;      // running copies of the product after asking
};

void PostStatus(HWND dialog, const char* text) {
    const uint32_t size = TextLength(text) + 1;
    char* copy = static_cast<char*>(AllocZeroed(size));
    if (!copy) return;
    CopyBounded(copy, text, size);
    if (!PostMessageA(dialog, WM_INSTALL_STATUS, 0, reinterpret_cast<LPARAM>(copy))) FreeBlock(copy);
}

void EndStep(const InstallRun* run) { PostMessageA(static_cast<HWND>(run->job->dialog), WM_INSTALL_STEP_ENDED, 0, 0); }

// The nearest of the path and the folders above it that exists; empty when
// none does.
void NearestExistingFolder(const char* path, char* out) {
    CopyBounded(out, path, PATH_CAPACITY);
    while (out[0] && PathMissing(out)) StripLastComponent(out);
}

// The folders CreateDestination made below existing, deepest first, each
// only when empty.
void RemoveMadeFolders(const char* destination, const char* existing) {
    char folder[PATH_CAPACITY];
    CopyBounded(folder, destination, PATH_CAPACITY);
    while (folder[0] && !SameFolder(folder, existing) && LiesInside(folder, existing)) {
        RemoveDirectoryA(folder);
        StripLastComponent(folder);
    }
}

// Whether the entries fit in the free space of the destination's volume,
// asked of the destination or the nearest folder above it that exists. A
// volume that does not say is left to the writes.
bool HasRoomFor(const char* destination, uint64_t needed) {
    char folder[PATH_CAPACITY];
    NearestExistingFolder(destination, folder);
    AddTrailingSeparator(folder, PATH_CAPACITY);
    wchar_t wide[PATH_CAPACITY];
    ToWide(wide, folder, PATH_CAPACITY);
    ULARGE_INTEGER available;
    return !folder[0] || !GetDiskFreeSpaceExW(wide, &available, nullptr, nullptr) || needed <= available.QuadPart;
}

// ---- Step 2: what is to be installed, and whether it fits

// ExtractObserver::onEntry of a headers-only pass: the entries the install
// pass will write, by the same rules.
void CountEntry(const FileHeader* header, const char* name, int32_t, void* userValue) {
    if (header->attributes & ATTRIBUTE_DIRECTORY) return;  // the engine offers no folder
    InstallRun* run = static_cast<InstallRun*>(userValue);
    char entry[kNameBufferSize];
    CopyBounded(entry, name, kNameBufferSize);
    char target[PATH_CAPACITY];
    switch (PlanInstallEntry(g_state, run->job, entry, target, IsUncheckedInJob, run->job)) {
    case PLAN_INSTALL:
        run->capacity++;
        run->spaceNeeded += SpaceForFile(header->unpackedSize);
        break;
    case PLAN_TOO_LONG:
        run->job->outcome.own = INSTALL_NAME_TOO_LONG;  // before anything is written
        break;
    default:
        break;
    }
}

int SkipEntry(char* name, const uint8_t*, uint32_t, void*) {
    name[0] = 0;
    return 0;
}

DWORD WINAPI CountWorker(LPVOID parameter) {
    InstallRun* run = static_cast<InstallRun*>(parameter);
    InstallJob* job = run->job;
    RemoveInstallLeftovers(job->destination);
    ReadPreviousVersion(job->destination, g_state->groupName, &run->previous);
    ExtractObserver observer = {};
    observer.headersOnly = 1;
    observer.onEntry = CountEntry;
    run->result = ExtractArchiveFromStream(g_state->archive, SkipEntry, run, &observer, &run->report);
    job->mainProgram[0] = 0;  // met again by the install pass
    if (run->result == EXTRACT_OK && !RunFailed(job->outcome)) {
        const uint32_t records = run->capacity + run->previous.data.nameCount + 1;
        run->files = static_cast<PendingFile*>(AllocZeroed(sizeof(PendingFile) * records));
        if (!run->files) {
            run->result = EXTRACT_NO_CONTEXT;
        } else if (!HasRoomFor(job->destination, run->spaceNeeded)) {
            job->outcome.own = INSTALL_NO_ROOM;
        }
    }
    EndStep(run);
    return 0;
}

// ---- Step 3

DWORD WINAPI CloseWorker(LPVOID parameter) {
    InstallRun* run = static_cast<InstallRun*>(parameter);
    run->copiesRunning = CloseRunningInstances();
    EndStep(run);
    return 0;
}

// ---- Step 4

// The record for the entry at target: a new one, or the one an earlier
// entry of the same target took, its file discarded (the last one wins, as
// when each replaced the other). Null when more entries come than counted.
PendingFile* RecordFor(InstallRun* run, const char* target) {
    for (uint32_t i = 0; i < run->count; ++i) {
        if (!EqualsIgnoreCase(run->files[i].targetPath, target)) continue;
        DiscardPendingFile(&run->files[i]);
        return &run->files[i];
    }
    return run->count < run->capacity ? &run->files[run->count++] : nullptr;
}

// EntryCallback of the install pass: plans the entry and creates its file,
// whose handle the engine then writes through (OpenInstallOutput). Nonzero
// ends the run after a failure of the setup's own (job->outcome).
int InstallCallback(char* name, const uint8_t*, uint32_t, void* userValue) {
    InstallRun* run = static_cast<InstallRun*>(userValue);
    InstallJob* job = run->job;
    run->current = nullptr;
    if (RunFailed(job->outcome)) return 1;  // the previous entry could not be completed
    char target[PATH_CAPACITY];
    switch (PlanInstallEntry(g_state, job, name, target, IsUncheckedInJob, job)) {
    case PLAN_SKIP:
        name[0] = 0;
        return 0;
    case PLAN_TOO_LONG:
        job->outcome.own = INSTALL_NAME_TOO_LONG;
        return 1;
    default:
        break;
    }
    PendingFile* file = RecordFor(run, target);
    if (!file) {
        job->outcome.engine = EXTRACT_NO_CONTEXT;
        return 1;
    }
    if (!CreatePendingFile(job, target, file)) return 1;
    run->current = file;
    CopyBounded(name, target, PATH_CAPACITY);
    PostStatus(static_cast<HWND>(job->dialog), target);
    return 0;
}

bool OpenInstallOutput(const char*, const FileHeader*, void* userValue, OutputSink* sink, uint32_t*) {
    InstallRun* run = static_cast<InstallRun*>(userValue);
    sink->write = WritePendingFile;
    sink->context = run->current;
    return run->current && run->current->handle;
}

// A written entry that is complete and checked is finished and flushed; it
// takes its place with all the others once the pass is through.
void OnInstallEntryDone(const FileHeader* header, const char*, EntryStatus status, void* userValue) {
    InstallRun* run = static_cast<InstallRun*>(userValue);
    if (!run->current) return;  // skipped
    if (status == ENTRY_OK) {
        // An entry whose target a later one takes again counts twice: rare
        // (the packer warns), and the size is an estimate.
        run->installedBytes += header->unpackedSize;
        CompletePendingFile(run->job, run->current, header);
    } else if (!RunFailed(run->job->outcome)) {
        // The engine ends the run with its own code for a failed entry; an
        // entry it passes without having unpacked it is no complete file.
        run->job->outcome.engine = EXTRACT_BAD_CRC;
    }
    run->current = nullptr;
}

// Whether one of the first written records of the run has the target path.
bool WrittenByRun(const InstallRun* run, uint32_t written, const char* path) {
    for (uint32_t i = 0; i < written; ++i)
        if (EqualsIgnoreCase(run->files[i].targetPath, path)) return true;
    return false;
}

// An upgrade: the files of the previous version that this run does not
// write (dropped by the new version, or of an edition or language not
// chosen now) and that are still as that version installed them, set
// aside to go with the replaced files once every new one has its place,
// or back with them after a failure. The user's own files and changed
// ones stay.
void SetAsidePreviousFiles(InstallRun* run) {
    const UninstallData* data = &run->previous.data;
    if (!run->previous.payload) return;
    const uint32_t written = run->count;
    for (const char* name = data->names; *name && run->count < run->capacity + data->nameCount;
         name = NextUninstallName(name)) {
        char path[PATH_CAPACITY];
        CopyBounded(path, run->job->destination, PATH_CAPACITY);
        // A path that would be cut was never installed.
        if (AppendPathPart(path, name, PATH_CAPACITY) != APPEND_OK || WrittenByRun(run, written, path)) continue;
        if (SetAsidePreviousFile(run->job, path, name, &run->files[run->count])) run->count++;
    }
}

void SetRegistryText(HKEY key, const char* valueName, const char* text) {
    RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   TextLength(text) + 1);
}

// Called three times: kept out of line, which keeps the stub smaller.
__attribute__((noinline)) void SetRegistryNumber(HKEY key, const char* valueName, DWORD number) {
    RegSetValueExA(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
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

void CreateTickedShortcuts(const InstallJob* job) {
    // The shell's link objects live in a COM apartment of this thread.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (job->startMenu) CreateStartMenuGroup(job->mainProgram);
    if (job->desktopIcon) CreateDesktopShortcut(job->mainProgram, g_state->groupName);
    if (job->quickLaunchIcon) CreateQuickLaunchShortcut(job->mainProgram, g_state->groupName);
    if (SUCCEEDED(com)) CoUninitialize();
}

// What ended the pass, if anything. A failure of the setup's own stops the
// engine through the callback, which leaves the engine's result at
// EXTRACT_OK.
InstallOutcome Outcome(const InstallRun* run) {
    if (run->result != EXTRACT_OK) return {run->result, INSTALL_NO_FAILURE, run->report.systemError};
    return run->job->outcome;
}

// The archive extracted beside the targets, and only when every entry is
// whole the files put in place, the installation recorded and the ticked
// shortcuts made (the shell can take its time with them).
DWORD WINAPI InstallWorker(LPVOID parameter) {
    InstallRun* run = static_cast<InstallRun*>(parameter);
    InstallJob* job = run->job;
    char existing[PATH_CAPACITY];
    NearestExistingFolder(job->destination, existing);
    CreateDestination(job->destination);  // an existing folder is fine
    ExtractObserver observer = {};
    observer.onEntryDone = OnInstallEntryDone;
    observer.openOutput = OpenInstallOutput;
    run->result = ExtractArchiveFromStream(g_state->archive, InstallCallback, run, &observer, &run->report);
    if (!RunFailed(Outcome(run))) SetAsidePreviousFiles(run);
    if (!RunFailed(Outcome(run)) && PlacePendingFiles(job, run->files, run->count)) {
        FinishPendingFiles(run->files, run->count);
        WriteInstallLocation(job->destination);
        WriteUninstallEntry(job->destination, job->mainProgram, run->installedBytes);
        if (job->mainProgram[0]) CreateTickedShortcuts(job);
    } else {
        RestorePendingFiles(run->files, run->count);
        RemoveMadeFolders(job->destination, existing);
    }
    EndStep(run);
    return 0;
}

// ---- On the dialog's thread

void EnableInput(HWND dialog, BOOL enable) {
    for (int id : INPUT_CONTROLS) EnableWindow(GetDlgItem(dialog, id), enable);
    EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, enable ? MF_ENABLED : MF_GRAYED);
    // The focus may have been on a control that was disabled.
    if (enable)
        SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_INSTALL)),
                     TRUE);
}

// What the user chose, read into the job: true, or false when OK cannot run
// (no destination, no edition box). The unticked languages go into a block
// of their own (job->uncheckedLanguages): EXTRACT_NO_CONTEXT in job->outcome
// when there is no memory for it.
bool ReadChoices(HWND dialog, InstallJob* job) {
    job->dialog = dialog;
    if (!GetDlgItemTextA(dialog, IDC_DESTINATION, job->destination, PATH_CAPACITY)) return false;
    if (!job->destination[0]) return false;
    HWND combo = GetDlgItem(dialog, IDC_EDITION);
    if (!combo) return false;
    LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (index < 0) index = 0;
    SetEditionCode(job, static_cast<EditionCode>(SendMessageA(combo, CB_GETITEMDATA,
                                                              static_cast<WPARAM>(index), 0)));
    HWND list = GetDlgItem(dialog, IDC_LANGUAGES);
    const int items = list ? static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)) : 0;
    if (items > 0) {
        job->uncheckedLanguages = static_cast<LanguageCode*>(AllocZeroed(sizeof(LanguageCode) * items));
        if (!job->uncheckedLanguages) job->outcome.engine = EXTRACT_NO_CONTEXT;
    }
    for (int i = 0; i < items && job->uncheckedLanguages; ++i)
        if (!IsLanguageChosen(GetLanguageState(list, i)))
            job->uncheckedLanguages[job->uncheckedCount++] = GetLanguageCode(list, i);
    job->startMenu = IsDlgButtonChecked(dialog, IDC_START_MENU) == BST_CHECKED;
    job->desktopIcon = IsDlgButtonChecked(dialog, IDC_DESKTOP_ICON) == BST_CHECKED;
    job->quickLaunchIcon = IsDlgButtonChecked(dialog, IDC_QUICK_LAUNCH_ICON) == BST_CHECKED;
    return true;
}

void RunStep(InstallRun* run, LPTHREAD_START_ROUTINE work) {
    stepEnded = false;
    RunWhileAnswering(static_cast<HWND>(run->job->dialog), work, run, &stepEnded);
}

// The text textId of the table with its %s filled in (the texts that take
// fewer ignore the others) in a message box under the dialog's caption;
// the button pressed.
int AskUnderCaption(HWND dialog, uint16_t textId, UINT type, const char* first, const char* second = nullptr,
                    const char* third = nullptr) {
    char format[MESSAGE_TEXT_CAPACITY + 1];
    LookupString(g_state->stringTable, textId, format, sizeof format);
    char message[MESSAGE_TEXT_CAPACITY + 1 + 3 * FIELD_CAPACITY];
    wsprintfA(message, format, first, second, third);
    char caption[PATH_CAPACITY];
    caption[0] = 0;
    GetWindowTextA(dialog, caption, PATH_CAPACITY);
    return ShowMessage(dialog, message, caption, type);
}

// "Please close Kelmora Notes, then press Retry.": true for Retry.
bool AskToCloseCopies(HWND dialog) {
    return AskUnderCaption(dialog, TEXT_CLOSE_PROGRAM, MB_RETRYCANCEL | MB_ICONEXCLAMATION,
                           g_state->groupName[0] ? g_state->groupName : g_state->windowClass) == IDRETRY;
}

// A newer version of the product is installed (its uninstall entry's
// version against this setup's): "Kelmora Notes 3.2 is installed. Replace
// it with the older version 3.1?" Yes goes on, No returns to the dialog.
// Versions that are not dotted numbers never ask.
bool ConfirmOlderVersion(HWND dialog) {
    char installed[FIELD_CAPACITY];
    return !ReadInstalledVersion(installed, FIELD_CAPACITY) ||
           CompareVersions(installed, g_state->productVersion) != VERSION_NEWER ||
           AskUnderCaption(dialog, TEXT_OLDER_VERSION, MB_YESNO | MB_ICONQUESTION, g_state->groupName, installed,
                           g_state->productVersion) == IDYES;
}

// Steps 2 to 4 while the dialog answers; their outcome.
InstallOutcome InstallAnswering(HWND dialog, InstallJob* job) {
    InstallRun run = {job, EXTRACT_OK, {}, nullptr, 0, 0, {}, nullptr, 0, 0, 0};
    installationRunning = true;
    EnableInput(dialog, FALSE);
    RunStep(&run, CountWorker);
    InstallOutcome result = Outcome(&run);
    while (!RunFailed(result)) {
        RunStep(&run, CloseWorker);
        if (!run.copiesRunning) break;
        if (!AskToCloseCopies(dialog)) result.own = INSTALL_CANCELLED;
    }
    if (!RunFailed(result)) {
        RunStep(&run, InstallWorker);
        result = Outcome(&run);
    }
    FreeAndClear(&run.files);
    ReleasePreviousVersion(&run.previous);
    installationRunning = false;
    return result;
}

void ShowFailure(HWND dialog, const InstallOutcome& result) {
    uint32_t code = FailureSystemError(result);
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

// Step 1: a group or destination that is refused before anything runs
// (INSTALL_BAD_GROUP and its siblings), else INSTALL_NO_FAILURE.
InstallFailure RefusedDestination(HWND dialog, const char* destination) {
    if (CheckGroupName(g_state->groupName) != NAMEPART_OK) return INSTALL_BAD_GROUP;
    // The edit box holds more than was read.
    if (GetWindowTextLengthA(GetDlgItem(dialog, IDC_DESTINATION)) >= static_cast<int>(PATH_CAPACITY))
        return INSTALL_NAME_TOO_LONG;
    if (!IsAbsolutePath(destination)) return INSTALL_RELATIVE_DESTINATION;
    if (LiesBehindLink(destination)) return INSTALL_DESTINATION_LINK;
    return INSTALL_NO_FAILURE;
}

// The wait cursor over the dialog while the installation runs.
INT_PTR ShowWaitCursor(HWND dialog) {
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
    return TRUE;
}

}  // namespace

bool IsInstallationRunning() { return installationRunning; }

INT_PTR AnswerDuringInstallation(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_SETCURSOR:
        return ShowWaitCursor(dialog);
    case WM_INSTALL_STATUS:
        SetDlgItemTextA(dialog, IDC_STATUS, reinterpret_cast<const char*>(lParam));
        FreeBlock(reinterpret_cast<void*>(lParam));
        return TRUE;
    case WM_INSTALL_STEP_ENDED:
        stepEnded = true;
        return TRUE;
    default:
        return FALSE;
    }
}

InstallOutcome RunInstallation(HWND dialog) {
    InstallJob job = {};
    if (!ReadChoices(dialog, &job)) return {EXTRACT_OK, INSTALL_NO_DESTINATION, 0};
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // No "insert a disk" boxes from the system for the rest of the program.
    SetErrorMode(SEM_FAILCRITICALERRORS);
    // EXTRACT_NO_CONTEXT when the unticked languages could not be kept.
    InstallOutcome result = job.outcome;
    if (!RunFailed(result)) result.own = RefusedDestination(dialog, job.destination);
    if (!RunFailed(result) && !ConfirmOlderVersion(dialog)) result.own = INSTALL_CANCELLED;
    if (!RunFailed(result)) result = InstallAnswering(dialog, &job);
    FreeAndClear(&job.uncheckedLanguages);
    SetCursor(previous);
    if (RunFailed(result)) {
        EnableInput(dialog, TRUE);
        if (result.own != INSTALL_CANCELLED) ShowFailure(dialog, result);
        return result;
    }
    SetDlgItemTextA(dialog, IDC_STATUS, "");
    ShowSuccess(dialog);
    return result;
}

void WriteInstallLocation(const char* destination) {
    if (!g_state->productId[0]) return;
    RegistryKey key;
    char keyPath[PATH_CAPACITY];
    BuildInstallLocationKey(g_state->vendor, keyPath, PATH_CAPACITY);
    if (!CreateKeyForWriting(SetupRegistryRoots.user, keyPath, &key)) return;
    SetRegistryText(key.get(), g_state->productId, destination);
}

void WriteUninstallEntry(const char* destination, const char* mainProgram, uint64_t installedBytes) {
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
    SetOrDeleteRegistryText(key.get(), UNINSTALL_PUBLISHER_VALUE, g_state->company);
    SetOrDeleteRegistryText(key.get(), UNINSTALL_ABOUT_URL_VALUE, g_state->aboutUrl);
    SetOrDeleteRegistryText(key.get(), UNINSTALL_HELP_LINK_VALUE, g_state->helpUrl);
    AddQuietSwitch(uninstallString, LONG_PATH_CAPACITY);
    SetRegistryText(key.get(), UNINSTALL_QUIET_STRING_VALUE, uninstallString);
    SetRegistryNumber(key.get(), UNINSTALL_ESTIMATED_SIZE_VALUE, EstimatedSizeKiB(installedBytes));
    SetRegistryNumber(key.get(), UNINSTALL_NO_MODIFY_VALUE, 1);
    SetRegistryNumber(key.get(), UNINSTALL_NO_REPAIR_VALUE, 1);
}
