#include "setup/install_run_win32.h"

#include <windows.h>

#include "engine/extract.h"
#include "engine/memory.h"
#include "setup/archive_seal_win32.h"
#include "setup/closer_win32.h"
#include "setup/core/destination.h"
#include "setup/core/name_rules.h"
#include "setup/core/state.h"
#include "setup/core/string_tables.h"
#include "setup/core/versions.h"
#include "setup/destination_folder_win32.h"
#include "setup/entry_files_win32.h"
#include "setup/install_records_win32.h"
#include "setup/previous_version_win32.h"
#include "setup/shortcuts_win32.h"
#include "setup/win32/file_handles_win32.h"
#include "setup/win32/log_win32.h"
#include "setup/win32/paths_win32.h"
#include "setup/win32/wide_text_win32.h"
#include "text/strings.h"

static_assert(SYSTEM_ERROR_NOT_ENOUGH_MEMORY == ERROR_NOT_ENOUGH_MEMORY &&
                  SYSTEM_ERROR_WRITE_FAULT == ERROR_WRITE_FAULT &&
                  SYSTEM_ERROR_HANDLE_DISK_FULL == ERROR_HANDLE_DISK_FULL &&
                  SYSTEM_ERROR_CANNOT_MAKE == ERROR_CANNOT_MAKE && SYSTEM_ERROR_DISK_FULL == ERROR_DISK_FULL &&
                  SYSTEM_ERROR_FILENAME_EXCED_RANGE == ERROR_FILENAME_EXCED_RANGE,
              "the neutral rules name the system's error codes");

namespace {

// The run's work and what it found; the engine's user value.
struct InstallRun {
    InstallJob* job;
    const InstallListener* listener;
    ExtractResult result;  // the engine's, of the last pass
    ExtractReport report;
    PendingFile* files;        // one per entry the count found and per file of the previous version (AllocZeroed)
    uint32_t capacity, count;  // capacity: of the entries alone
    HANDLE folder;             // the destination's (OpenFolder); null until it is open
    PreviousVersion previous;  // what the UnInst.exe in the destination says was installed
    PendingFile* current;      // the entry being written; null when skipped
    uint64_t spaceNeeded;      // of the entries to install, on the disk
    uint64_t bytesToWrite;     // of the entries to install, as the progress counts them
    uint64_t bytesWritten;
    uint32_t permilleShown;   // the progress last reported, in thousandths
    uint64_t installedBytes;  // of the entries written, for the uninstall entry
};

// What ended the pass, if anything. A failure of the setup's own stops the
// engine through the callback, which leaves the engine's result at
// EXTRACT_OK.
InstallOutcome Outcome(const InstallRun* run) {
    if (run->result != EXTRACT_OK) return {run->result, INSTALL_NO_FAILURE, run->report.systemError};
    return run->job->outcome;
}

// ---- Step 1

// A group or destination that is refused before anything runs, else
// INSTALL_NO_FAILURE. The destination is taken in its full form from here
// on, "." and ".." resolved: "C:\Program Files\..\Product" is no folder
// below the programs folder, and must not pass for one when the run asks
// whether to give the folders it makes their protected access list.
InstallFailure RefusedDestination(InstallChoices* choices) {
    if (CheckGroupName(g_state->groupName) != NAMEPART_OK) return INSTALL_BAD_GROUP;
    if (choices->destinationCut) return INSTALL_NAME_TOO_LONG;
    if (!IsAbsolutePath(choices->destination)) return INSTALL_RELATIVE_DESTINATION;
    char full[PATH_CAPACITY];
    const DWORD length = GetFullPathNameA(choices->destination, PATH_CAPACITY, full, nullptr);
    if (length == 0 || length >= PATH_CAPACITY) return INSTALL_NAME_TOO_LONG;
    CopyBounded(choices->destination, full, PATH_CAPACITY);
    if (LiesBehindLink(choices->destination)) return INSTALL_DESTINATION_LINK;
    return INSTALL_NO_FAILURE;
}

// A newer version of the product is installed (its uninstall entry's
// version against this setup's), and whether to replace it with this older
// one: the listener's answer, or unattended /ALLOWDOWNGRADE's. Versions that
// are not dotted numbers never ask.
InstallFailure NewerVersionRefused(const InstallChoices* choices, const InstallListener* listener) {
    char installed[FIELD_CAPACITY];
    if (!ReadInstalledVersion(installed, FIELD_CAPACITY) ||
        CompareVersions(installed, g_state->productVersion) != VERSION_NEWER)
        return INSTALL_NO_FAILURE;
    LogFormat("Installed: %s, newer", installed);
    if (!choices->unattended)
        return listener->replaceNewer(listener->context, installed) ? INSTALL_NO_FAILURE : INSTALL_CANCELLED;
    if (choices->allowDowngrade) return INSTALL_NO_FAILURE;
    LogLine("No /ALLOWDOWNGRADE");
    return INSTALL_NEWER_INSTALLED;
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
    switch (PlanInstallEntry(g_state, &run->job->choices, entry, target).decision) {
    case PLAN_INSTALL:
        run->capacity++;
        run->spaceNeeded += SpaceForFile(header->unpackedSize);
        run->bytesToWrite += header->unpackedSize;
        break;
    case PLAN_TOO_LONG:
        run->job->outcome.own = INSTALL_NAME_TOO_LONG;  // before anything is written
        break;
    default: break;
    }
}

int SkipEveryEntry(char* name, const uint8_t*, uint32_t, void*) {
    SkipEntry(name);
    return 0;
}

// The destination's handle, held from here to the end of the run: every
// file in it is reached through that (file_handles_win32.h), and nobody can
// rename the folder meanwhile. False when it is not there (a run before it
// exists and mustExist is false), or is refused (job->outcome says why).
bool OpenDestination(InstallRun* run, bool mustExist) {
    run->folder = OpenFolder(run->job->choices.destination);
    if (run->folder) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_REPARSE_TAG_MISMATCH)
        run->job->outcome.own = INSTALL_DESTINATION_LINK;
    else if (mustExist || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND))
        run->job->outcome = {EXTRACT_OK, INSTALL_CREATE_FAILED, error};
    return false;
}

void CountEntries(InstallRun* run) {
    InstallJob* job = run->job;
    // A folder that is there already is held from before the question
    // about running copies, which can wait as long as the user likes.
    if (!OpenDestination(run, false) && RunFailed(job->outcome)) return;
    if (ReadPreviousVersion(run->folder, g_state->groupName, &run->previous) == PREVIOUS_OTHER_PRODUCT) {
        job->outcome.own = INSTALL_OTHER_PRODUCT;
        return;
    }
    ExtractObserver observer = {};
    observer.headersOnly = true;
    observer.onEntry = CountEntry;
    run->result = ExtractArchiveFromStream(g_state->archive, SkipEveryEntry, run, &observer, &run->report);
    if (RunFailed(Outcome(run))) return;
    const uint32_t records = run->capacity + run->previous.data.nameCount + 1;
    run->files = static_cast<PendingFile*>(AllocZeroed(sizeof(PendingFile) * records));
    if (!run->files) {
        job->outcome.own = INSTALL_NO_MEMORY;
    } else if (!HasRoomFor(job->choices.destination, run->spaceNeeded)) {
        LogFormat("%lu KiB needed", static_cast<unsigned long>(run->spaceNeeded / 1024));
        job->outcome.own = INSTALL_NO_ROOM;
    }
}

// ---- Step 4

// The record for the entry at target: a new one, or the one an earlier
// entry of the same target took, its file discarded (the last one wins, as
// when each replaced the other). Null when more entries come than counted.
PendingFile* RecordFor(InstallRun* run, const char* target) {
    for (uint32_t i = 0; i < run->count; ++i) {
        if (!SameFileName(run->files[i].targetPath, target)) continue;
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
    const EntryPlan plan = PlanInstallEntry(g_state, &job->choices, name, target);
    switch (plan.decision) {
    case PLAN_SKIP: SkipEntry(name); return 0;
    case PLAN_TOO_LONG: job->outcome.own = INSTALL_NAME_TOO_LONG; return 1;
    default: break;
    }
    TakeMainProgram(job->mainProgram, plan.mainProgram, target);
    PendingFile* file = RecordFor(run, target);
    if (!file) {
        job->outcome.own = INSTALL_MORE_ENTRIES;
        return 1;
    }
    if (!CreatePendingFile(job, run->folder, target, file)) return 1;
    run->current = file;
    CopyBounded(name, target, PATH_CAPACITY);
    run->listener->writing(run->listener->context, target);
    return 0;
}

// An entry written twice (a later one of the same target) counts twice:
// the progress stops at the end. In 32 bits: a 64-bit division would pull a
// runtime helper into the 32-bit stub.
void ReportProgress(InstallRun* run) {
    uint64_t total = run->bytesToWrite;
    uint64_t done = run->bytesWritten < total ? run->bytesWritten : total;
    while (total > 0xFFFFF) {
        total >>= 1;
        done >>= 1;
    }
    const uint32_t permille = total ? static_cast<uint32_t>(done) * 1000 / static_cast<uint32_t>(total) : 1000;
    if (permille == run->permilleShown && run->bytesWritten < run->bytesToWrite) return;
    run->permilleShown = permille;
    run->listener->progress(run->listener->context, permille);
}

// OutputSink::write of the install pass: the entry's file, and the progress.
uint32_t WriteInstallOutput(void* userValue, const uint8_t* data, uint32_t n, uint32_t* systemError) {
    InstallRun* run = static_cast<InstallRun*>(userValue);
    const uint32_t written = WritePendingFile(run->current, data, n, systemError);
    run->bytesWritten += written;
    ReportProgress(run);
    return written;
}

bool OpenInstallOutput(const char*, const FileHeader*, void* userValue, OutputSink* sink, uint32_t*) {
    InstallRun* run = static_cast<InstallRun*>(userValue);
    sink->write = WriteInstallOutput;
    sink->context = run;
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
        run->job->outcome.own = INSTALL_ENTRY_INCOMPLETE;
    }
    run->current = nullptr;
}

// Whether one of the first written records of the run has the target path.
bool WrittenByRun(const InstallRun* run, uint32_t written, const char* path) {
    for (uint32_t i = 0; i < written; ++i)
        if (SameFileName(run->files[i].targetPath, path)) return true;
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
        CopyBounded(path, run->job->choices.destination, PATH_CAPACITY);
        // A path that would be cut was never installed.
        if (AppendPathPart(path, name, PATH_CAPACITY) != APPEND_OK || WrittenByRun(run, written, path)) continue;
        if (SetAsidePreviousFile(run->job, run->folder, path, name, &run->files[run->count])) run->count++;
    }
}

// The archive extracted beside the targets, and only when every entry is
// whole the files put in place, the installation recorded and the ticked
// shortcuts made (the shell can take its time with them).
void InstallEntries(InstallRun* run) {
    InstallJob* job = run->job;
    const char* destination = job->choices.destination;
    char existing[PATH_CAPACITY];
    NearestExistingFolder(destination, existing);
    CreateDestination(destination);  // an existing folder is fine
    if (run->folder || OpenDestination(run, true)) {
        ExtractObserver observer = {};
        observer.onEntryDone = OnInstallEntryDone;
        observer.openOutput = OpenInstallOutput;
        run->result = ExtractArchiveFromStream(g_state->archive, InstallCallback, run, &observer, &run->report);
    }
    if (!RunFailed(Outcome(run))) SetAsidePreviousFiles(run);
    if (!RunFailed(Outcome(run)) && PlacePendingFiles(job, run->folder, run->files, run->count)) {
        job->restartNeeded = FinishPendingFiles(run->files, run->count);
        // What a killed run left, only now: before, its backups could be
        // the last copies of the files it had moved aside.
        RemoveInstallLeftovers(run->folder);
        WriteInstallLocation(destination);
        WriteUninstallEntry(destination, job->mainProgram, run->installedBytes);
        if (job->mainProgram[0]) CreateTickedShortcuts(job);
    } else {
        RestorePendingFiles(run->folder, run->files, run->count);
        // Held without delete sharing: the folders go only once it is closed.
        if (run->folder) CloseHandle(run->folder);
        run->folder = nullptr;
        RemoveMadeFolders(destination, existing);
    }
}

// What the run was asked to do.
void LogChoices(const InstallChoices* choices) {
    LogFormat("Destination: %s", choices->destination);
    LogFormat("Edition: %s", choices->editionCode);
    char codes[5 * 64 + 1] = "";
    char* end = codes;
    for (uint32_t i = 0; i < choices->uncheckedCount && i < 64; ++i) {
        *end++ = ' ';
        UnpackCode(choices->uncheckedLanguages[i], end);  // 1 to 4 letters and a NUL
        end += TextLength(end);
    }
    LogFormat("Languages left out:%s", codes[0] ? codes : " none");
    // Named as /SHORTCUTS= names them.
    LogFormat("Shortcuts:%s%s%s", choices->startMenu ? " startmenu" : "", choices->desktopIcon ? " desktop" : "",
              choices->quickLaunchIcon ? " quicklaunch" : "");
}

}  // namespace

void LogInstallOutcome(const InstallOutcome& outcome, bool restartNeeded) {
    if (!RunFailed(outcome)) {
        LogLine(restartNeeded ? "Installed, restart needed" : "Installed");
    } else if (const uint32_t code = FailureSystemError(outcome)) {
        LogSystemError("Not installed", code);
    } else if (const uint16_t text = FailureTextId(outcome)) {
        // The log speaks English, whatever the dialog speaks.
        char message[MESSAGE_TEXT_CAPACITY + 1];
        LookupString(&StringTableUS, text, message, MESSAGE_TEXT_CAPACITY);
        LogFormat("Not installed: %s", message);
    } else {
        LogFormat("Not installed (%d)", static_cast<int>(outcome.own));
    }
}

InstallOutcome CheckInstallJob(InstallJob* job, const InstallListener* listener) {
    LogChoices(&job->choices);
    InstallOutcome outcome = job->outcome;
    if (!RunFailed(outcome)) outcome.own = CheckArchiveSeal(g_state->archive, g_state->seal, &outcome.systemError);
    if (!RunFailed(outcome)) outcome.own = RefusedDestination(&job->choices);
    if (!RunFailed(outcome)) outcome.own = NewerVersionRefused(&job->choices, listener);
    return outcome;
}

InstallOutcome RunInstallJob(InstallJob* job, const InstallListener* listener) {
    InstallRun run = {
        .job = job,
        .listener = listener,
        .result = EXTRACT_OK,
        .report = {},
        .files = nullptr,
        .capacity = 0,
        .count = 0,
        .folder = nullptr,
        .previous = {},
        .current = nullptr,
        .spaceNeeded = 0,
        .bytesToWrite = 0,
        .bytesWritten = 0,
        .permilleShown = 0,
        .installedBytes = 0,
    };
    CountEntries(&run);
    InstallOutcome outcome = Outcome(&run);
    while (!RunFailed(outcome) && CloseRunningInstances() > 0) {
        if (job->choices.unattended) {
            LogLine("A running copy did not close");
            outcome.own = INSTALL_COPIES_RUNNING;
        } else if (!listener->retryRunningCopies(listener->context)) {
            outcome.own = INSTALL_CANCELLED;
        }
    }
    if (!RunFailed(outcome)) {
        InstallEntries(&run);
        outcome = Outcome(&run);
    }
    FreeAndClear(&run.files);
    ReleasePreviousVersion(&run.previous);
    if (run.folder) CloseHandle(run.folder);
    return outcome;
}
