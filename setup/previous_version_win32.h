// What the UnInst.exe an earlier version of the product left in the
// destination says that version installed: an upgrade removes those of its
// files that the new version does not write.
#pragma once
#include "setup/core/uninstall_data.h"

// What destination\UnInst.exe says the previous version installed.
struct PreviousVersion {
    char* payload;       // null when there is none
    UninstallData data;  // names point into payload; nameCount 0 without one
};
// Reads it into previous when the file is ours (data that parses) and
// describes this product (DescribesProduct with groupName). False, with
// nothing in previous, for anything else: no file, another program,
// another product's or damaged data, a link, no folder (null). The file is
// opened relative to the destination folder's handle (OpenFolder). Nothing
// is written.
bool ReadPreviousVersion(HANDLE folder, const char* groupName, PreviousVersion* previous);
// Frees the payload; previous then holds nothing.
void ReleasePreviousVersion(PreviousVersion* previous);
