#include "setup/entry_files_win32.h"

#include <winternl.h>

#include "setup/core/temporary_names.h"
#include "setup/win32/file_handles_win32.h"
#include "setup/win32/log_win32.h"
#include "setup/win32/paths_win32.h"
#include "setup/win32/uninstall_data_win32.h"
#include "setup/win32/wide_text_win32.h"
#include "text/strings.h"

namespace {

// More names than any folder holds by chance; past them the folder is
// taken to refuse new files.
constexpr uint32_t TEMPORARY_NAME_TRIES = 4096;
// What an entry's stored attributes may set on its file.
constexpr DWORD STORED_ATTRIBUTES =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

void Fail(InstallJob* job, InstallFailure failure, DWORD systemError) {
    job->outcome.own = failure;
    job->outcome.systemError = systemError;
}

// The handle's file object in write-through mode, the mode MoveFileEx's
// MOVEFILE_WRITE_THROUGH opens its source in: the file system then puts a
// rename made through it on the disk before the call returns. Writes ran
// through the cache before and were flushed once; only the renames wait.
// The handle was opened for synchronous input and output, which the mode
// keeps. Nothing when the system offers no such mode.
void MakeWriteThrough(HANDLE file) {
    IO_STATUS_BLOCK status;
    ULONG mode = FILE_WRITE_THROUGH | FILE_SYNCHRONOUS_IO_NONALERT;
    NtSetInformationFile(file, &status, &mode, sizeof mode, FileModeInformation);
}

// The target's name in the destination (the run installs into no folder
// below it).
const char* TargetName(const PendingFile* file) { return file->targetPath + NamePartOffset(file->targetPath); }

// Whether a name the run tried was taken by something else, so that the
// next one is worth a try. A folder of that name refuses with "access
// denied" as well; only a name with nothing there says that the folder
// itself refuses.
bool NameTaken(DWORD error, const char* path) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
           (error == ERROR_ACCESS_DENIED && !PathMissing(path));
}

// Renames the open file aside under the next backup name beside path and
// keeps its handle in file->replaced, for deleting or restoring it; closes
// the handle when no name can be had.
bool RenameAside(InstallJob* job, HANDLE folder, HANDLE old, const char* path, PendingFile* file) {
    DWORD error = ERROR_FILE_EXISTS;
    for (uint32_t tries = 0; tries < TEMPORARY_NAME_TRIES; ++tries) {
        char backup[PATH_CAPACITY];
        const uint32_t counter = job->nextTemporary++;
        if (!BuildTemporaryPath(path, TEMPORARY_BACKUP, counter, backup, PATH_CAPACITY)) {
            error = ERROR_FILENAME_EXCED_RANGE;
            break;
        }
        if (RenameInFolder(old, folder, backup + NamePartOffset(backup), FALSE)) {
            file->replaced = old;
            file->backup = counter;
            return true;
        }
        if (!NameTaken(error = GetLastError(), backup)) break;
    }
    CloseHandle(old);
    Fail(job, INSTALL_PLACE_FAILED, error);
    return false;
}

// Moves the file at the target, if any, aside under a backup name: opened
// once, without following a link, and renamed through that handle, which
// is kept for deleting or restoring it. Held without delete sharing: while
// the run may still need it, nobody else (another setup's leftover sweep)
// can delete or rename the backup. A program that has the file open
// (reading it, or running from it) does not stop that.
bool MoveTargetAside(InstallJob* job, HANDLE folder, PendingFile* file) {
    HANDLE old = OpenInFolder(folder, TargetName(file), REPLACED_ACCESS, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN);
    if (old == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return true;  // nothing to replace
        Fail(job, INSTALL_PLACE_FAILED, error);          // in use, or a folder of that name
        return false;
    }
    return RenameAside(job, folder, old, file->targetPath, file);
}

}  // namespace

bool SetAsidePreviousFile(InstallJob* job, HANDLE folder, const char* path, const char* listed, PendingFile* file) {
    // Shared for reading only while it is tested and moved: nobody can
    // change it in between.
    HANDLE old =
        OpenInFolder(folder, path + NamePartOffset(path), GENERIC_READ | REPLACED_ACCESS, FILE_SHARE_READ, FILE_OPEN);
    if (old == INVALID_HANDLE_VALUE) return false;  // absent, a folder, or in use: it stays
    if (!IsListedVersion(old, listed)) {
        CloseHandle(old);
        return false;
    }
    file->handle = nullptr;
    file->placed = false;
    CopyBounded(file->targetPath, path, PATH_CAPACITY);
    // A file that cannot be moved stays where it is; the run goes on.
    const InstallOutcome before = job->outcome;
    const bool movedAside = RenameAside(job, folder, old, path, file);
    job->outcome = before;
    return movedAside;
}

bool CreatePendingFile(InstallJob* job, HANDLE folder, const char* targetPath, PendingFile* file) {
    file->handle = nullptr;
    file->replaced = nullptr;
    file->placed = false;
    CopyBounded(file->targetPath, targetPath, PATH_CAPACITY);
    DWORD error = ERROR_FILE_EXISTS;
    for (uint32_t tries = 0; tries < TEMPORARY_NAME_TRIES; ++tries) {
        char temporary[PATH_CAPACITY];
        if (!BuildTemporaryPath(targetPath, TEMPORARY_NEW, job->nextTemporary++, temporary, PATH_CAPACITY)) {
            // Only a target folder within a few characters of the limit gets here.
            Fail(job, INSTALL_NAME_TOO_LONG, 0);
            return false;
        }
        // Created anew: a file that is there already, or a link, is never
        // taken over; no one else may open it while it is ours.
        file->handle =
            OpenInFolder(folder, temporary + NamePartOffset(temporary), GENERIC_WRITE | DELETE, 0, FILE_CREATE);
        if (file->handle != INVALID_HANDLE_VALUE) return true;
        file->handle = nullptr;
        if (!NameTaken(error = GetLastError(), temporary)) break;
    }
    Fail(job, INSTALL_CREATE_FAILED, error);
    return false;
}

uint32_t WritePendingFile(void* file, const uint8_t* data, uint32_t n, uint32_t* systemError) {
    DWORD written = 0;
    if (!WriteFile(static_cast<PendingFile*>(file)->handle, data, n, &written, nullptr)) *systemError = GetLastError();
    return written;
}

bool CompletePendingFile(InstallJob* job, PendingFile* file, const FileHeader* header) {
    // The stored time is local time; an invalid one leaves the file's own.
    FILETIME local, written = {};
    if (!DosDateTimeToFileTime(static_cast<WORD>(header->dosDateTime >> 16),
                               static_cast<WORD>(header->dosDateTime & 0xFFFF), &local) ||
        !LocalFileTimeToFileTime(&local, &written))
        written = FILETIME{};
    const DWORD attributes = header->attributes & STORED_ATTRIBUTES;
    SetTimeAndAttributes(file->handle, &written, attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
    // Whole on the disk before any old file is touched: after a power cut
    // a renamed file is never empty. A full disk may show only here.
    if (FlushFileBuffers(file->handle)) return true;
    Fail(job, INSTALL_FLUSH_FAILED, GetLastError());
    return false;
}

void DiscardPendingFile(PendingFile* file) {
    if (!file->handle) return;
    DeleteFileThrough(file->handle);
    file->handle = nullptr;
    file->placed = false;
}

bool PlacePendingFiles(InstallJob* job, HANDLE folder, PendingFile* files, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (files[i].handle && !MoveTargetAside(job, folder, &files[i])) return false;
    for (uint32_t i = 0; i < count; ++i) {
        PendingFile* file = &files[i];
        if (!file->handle) continue;
        MakeWriteThrough(file->handle);
        // Never over anything: the target was moved aside, and whatever
        // took its name meanwhile is not ours to replace.
        if (!RenameInFolder(file->handle, folder, TargetName(file), FALSE)) {
            Fail(job, INSTALL_PLACE_FAILED, GetLastError());
            return false;
        }
        file->placed = true;
    }
    return true;
}

bool FinishPendingFiles(PendingFile* files, uint32_t count) {
    bool restartNeeded = false;
    for (uint32_t i = 0; i < count; ++i) {
        PendingFile* file = &files[i];
        if (file->handle) {
            LogFormat(file->replaced ? "Replaced %s" : "Installed %s", file->targetPath);
            CloseHandle(file->handle);
        } else if (file->replaced) {
            LogFormat("Removed %s", file->targetPath);
        }
        if (file->replaced && !DeleteFileThrough(file->replaced)) {
            char backup[PATH_CAPACITY];
            BuildTemporaryPath(file->targetPath, TEMPORARY_BACKUP, file->backup, backup, PATH_CAPACITY);
            if (MoveFileExA(backup, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
                LogFormat("In use, deleted at restart: %s", backup);
                restartNeeded = true;
            } else {
                LogSystemError(backup, GetLastError());
            }
        }
        file->replaced = file->handle = nullptr;
    }
    return restartNeeded;
}

void RestorePendingFiles(HANDLE folder, PendingFile* files, uint32_t count) {
    for (uint32_t i = count; i-- > 0;) {
        PendingFile* file = &files[i];
        DiscardPendingFile(file);
        if (!file->replaced) continue;
        // Over whatever holds the name now: only our own new file can, had
        // its deletion failed. A backup that cannot go back stays under its
        // name, where the next run takes it for a leftover.
        RenameInFolder(file->replaced, folder, TargetName(file), TRUE);
        CloseHandle(file->replaced);
        file->replaced = nullptr;
    }
}
