// The files of the install run: each entry is written to a temporary file
// beside its target and replaces the target only once it is complete and
// its checksum matched, so that a run that fails (a damaged payload, a full
// disk, a file in use) leaves every file of an earlier installation whole,
// with its old or its new content.
#pragma once
#include "setup/install_rules.h"

// Creates a new, empty temporary file for the entry at job->targetPath (see
// BuildTemporaryPath); its path goes to job->temporaryPath. 0 when none
// could be made: job->failure (EXTRACT_CREATE_FAILED, or
// INSTALL_NAME_TOO_LONG when no temporary name fits) and job->systemError
// say why.
int ReserveTemporaryFile(InstallJob* job);
// The complete entry takes its target's place, replacing a file there (a
// read-only one too). 0 when it cannot: the temporary file is removed, the
// old file stays as it was, and job->failure (INSTALL_PLACE_FAILED) and
// job->systemError say why.
int PutEntryInPlace(InstallJob* job);
// Removes the entry's temporary file, if there is one; the entry is done.
void RemoveTemporaryFile(InstallJob* job);
