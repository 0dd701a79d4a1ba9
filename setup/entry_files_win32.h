// The files of the install run. Each entry is written into a file created
// anew beside its target under a temporary name (CREATE_NEW: nothing that
// is there already is ever taken over), and is written, given its time and
// attributes and renamed over its target through the handle it was created
// with, never opened again by name: between its checksum test and its
// place nobody can swap it. It replaces the target only once it is complete
// and checked, so that a run that fails (a damaged payload, a full disk, a
// file in use) leaves every file of an earlier installation whole.
#pragma once
#include <windows.h>

#include <cstdint>

#include "engine/extract.h"
#include "setup/install_rules.h"

// One entry's file from its creation to its place. The record holds all
// that putting it in place needs, so that a run may as well keep every
// entry's file open until the last one is checked and then commit them all;
// the run commits each one as soon as it is complete.
struct PendingFile {
    HANDLE handle;                     // null when there is none
    char targetPath[PATH_CAPACITY];   // where it goes
    uint32_t dosDateTime;              // the entry's stored time and attributes
    uint32_t attributes;
};

// Creates the new, empty file for the entry at targetPath, the handle with
// the rights to write, set its time and attributes, rename and delete it.
// 0 when none could be made: job->failure (EXTRACT_CREATE_FAILED, or
// INSTALL_NAME_TOO_LONG when no temporary name fits) and job->systemError
// say why.
int CreatePendingFile(InstallJob* job, const char* targetPath, PendingFile* file);
// The engine's sink for it (OutputSink::write; the context is the record).
uint32_t WritePendingFile(void* file, const uint8_t* data, uint32_t n, uint32_t* systemError);
// The complete, checked entry: its stored time and attributes, through the
// handle.
void CompletePendingFile(PendingFile* file, const FileHeader* header);
// Renames it over its target (a read-only one too) and closes it. 0 when it
// cannot: the file is discarded, the old target stays as it was, and
// job->failure (INSTALL_PLACE_FAILED) and job->systemError say why.
int CommitPendingFile(InstallJob* job, PendingFile* file);
// Deletes it through its handle and closes it; nothing when there is none.
void DiscardPendingFile(PendingFile* file);
