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
// What the destination's UnInst.exe is.
enum PreviousVersionFound {
    PREVIOUS_NONE,           // no file, another program, damaged data, a link, no folder
    PREVIOUS_FOUND,          // this product's earlier version: its data is in previous
    PREVIOUS_OTHER_PRODUCT,  // ours, with data that names another product
};
// Reads it into previous when the file is ours (data that parses) and
// describes this product (DescribesProduct with groupName); otherwise
// previous holds nothing. The file is opened relative to the destination
// folder's handle (OpenFolder). Nothing is written.
PreviousVersionFound ReadPreviousVersion(HANDLE folder, const char* groupName, PreviousVersion* previous);
// Frees the payload; previous then holds nothing.
void ReleasePreviousVersion(PreviousVersion* previous);
