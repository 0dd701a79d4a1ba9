// The files of the install run, which commits whole or not at all. Every
// file is created, opened and renamed relative to the destination folder's
// handle (folder: OpenFolder), never through its path.
//
// Phase one: each entry is written into a file created anew beside its
// target under a temporary name (CREATE_NEW: nothing that is there already
// is ever taken over), given its time and attributes and flushed to the
// disk, all through the handle it was created with; every handle stays
// open. Phase two, once every entry is whole: each file at a target is
// opened once, without following a link, and moved aside under a backup
// name; each new file is renamed to its target (write-through); then the
// backups are deleted. Until the last rename, any failure undoes it all:
// each new file is deleted through its handle and each backup renamed back
// through its own, so the folder holds what it held, with its times and
// attributes. No file is opened again by name after it was taken, so
// nobody can swap one between its test and its place. An upgrade's files
// that the previous version installed and this run does not write are set
// aside with the old files and deleted with them (SetAsidePreviousFile).
#pragma once
#include <windows.h>

#include <cstdint>

#include "engine/extract.h"
#include "setup/core/install_job.h"

// One entry's file from its creation to its place.
struct PendingFile {
    HANDLE handle;                   // the new file; null when there is none
    HANDLE replaced;                 // the file that was at the target, moved aside; null when none
    uint32_t backup;                 // the counter of the replaced file's backup name
    bool placed;                     // the new file has the target's name
    char targetPath[PATH_CAPACITY];  // where it goes
};

// Creates the new, empty file for the entry at targetPath, the handle with
// the rights to write, set its time and attributes, rename and delete it.
// False when none could be made: job->outcome (INSTALL_CREATE_FAILED, or
// INSTALL_NAME_TOO_LONG when no temporary name fits, with the system error)
// say why.
bool CreatePendingFile(InstallJob* job, HANDLE folder, const char* targetPath, PendingFile* file);
// The engine's sink for it (OutputSink::write; the context is the record).
uint32_t WritePendingFile(void* file, const uint8_t* data, uint32_t n, uint32_t* systemError);
// The complete, checked entry: its stored time and attributes, and its
// bytes on the disk (FlushFileBuffers). False when the flush fails:
// job->outcome (INSTALL_FLUSH_FAILED with the system error) says why.
bool CompletePendingFile(InstallJob* job, PendingFile* file, const FileHeader* header);
// Deletes the new file through its handle, wherever it is, and closes it;
// nothing when there is none.
void DiscardPendingFile(PendingFile* file);

// A file of the previous version that this run does not write, at path,
// listed (setup/uninstall_data.h) with the versions that version installed:
// when it is still one of them by size and CRC-32, moved aside under a
// backup name and recorded in file like a replaced file with no new one,
// so that FinishPendingFiles deletes it and RestorePendingFiles puts it
// back. It is opened once, without following a link, and shared only for
// reading until it is gone or back. False, with nothing changed, for a
// file that is absent, changed (the user's), a folder, in use or cannot be
// moved: it stays, and the run goes on.
bool SetAsidePreviousFile(InstallJob* job, HANDLE folder, const char* path, const char* listed, PendingFile* file);

// Phase two over the run's files: every target moved aside, then every new
// file renamed in. False when one step fails (job->outcome: INSTALL_PLACE_FAILED
// with the system error); RestorePendingFiles then undoes what was
// done. True once the last file has its place.
bool PlacePendingFiles(InstallJob* job, HANDLE folder, PendingFile* files, uint32_t count);
// After a successful PlacePendingFiles: the backups deleted, every handle
// closed. A backup the system will not delete yet (a program still runs
// from it) is left to the next restart (MOVEFILE_DELAY_UNTIL_REBOOT; where
// that is refused, a later run or the uninstaller takes it for a
// leftover): true when one is.
bool FinishPendingFiles(PendingFile* files, uint32_t count);
// At any point before that: every new file deleted, every backup back under
// its target's name, every handle closed.
void RestorePendingFiles(HANDLE folder, PendingFile* files, uint32_t count);
