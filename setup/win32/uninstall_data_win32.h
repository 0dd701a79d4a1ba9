// Our uninstaller's data (setup/uninstall_data.h) read from a file: the
// uninstaller reads its own, and a setup the one of the UnInst.exe that
// the previous version of the product left in the destination, which says
// what that version installed (an upgrade removes those of its files that
// the new version does not write).
#pragma once
#include <windows.h>

#include "setup/core/uninstall_data.h"

// The data behind the open file's image: its payload (AllocZeroed; the
// caller frees it with FreeBlock), parsed into data, which points into
// it. Null when the file carries no data of this format version, or data
// that does not parse.
char* ReadUninstallData(HANDLE file, UninstallData* data);

// Whether the file open for reading (from its start) is one of the listed
// name's versions: its size first (a file of no listed size is not read),
// then its CRC-32. False too when it cannot be read whole.
bool IsListedVersion(HANDLE file, const char* listed);

// What destination\UnInst.exe says the previous version installed.
struct PreviousVersion {
    char* payload;       // null when there is none
    UninstallData data;  // names point into payload; nameCount 0 without one
};
// Reads it into previous when the file is ours (data that parses) and
// describes this product (DescribesProduct with groupName). False, with
// nothing in previous, for anything else: no file, another program,
// another product's or damaged data, a link. Nothing is written.
bool ReadPreviousVersion(const char* destination, const char* groupName, PreviousVersion* previous);
// Frees the payload; previous then holds nothing.
void ReleasePreviousVersion(PreviousVersion* previous);
