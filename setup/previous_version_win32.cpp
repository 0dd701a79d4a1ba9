#include "setup/previous_version_win32.h"

#include <windows.h>

#include <cstring>

#include "engine/memory.h"
#include "setup/core/install_records.h"
#include "setup/win32/file_handles_win32.h"
#include "setup/win32/owners_win32.h"
#include "setup/win32/uninstall_data_win32.h"
#include "text/strings.h"

PreviousVersionFound ReadPreviousVersion(HANDLE folder, const char* groupName, PreviousVersion* previous) {
    memset(previous, 0, sizeof *previous);
    if (!folder) return PREVIOUS_NONE;
    // A link is no uninstaller the previous version left.
    KernelHandle file(OpenInFolder(folder, UNINSTALLER_NAME, GENERIC_READ, FILE_SHARE_READ, FILE_OPEN));
    if (!file.valid()) return PREVIOUS_NONE;
    UninstallData data;
    char* payload = ReadUninstallData(file.get(), &data);
    if (!payload) return PREVIOUS_NONE;
    if (!DescribesProduct(&data, groupName)) {
        FreeAndClear(&payload);
        return PREVIOUS_OTHER_PRODUCT;
    }
    previous->payload = payload;
    previous->data = data;
    return PREVIOUS_FOUND;
}

void ReleasePreviousVersion(PreviousVersion* previous) {
    FreeAndClear(&previous->payload);
    memset(previous, 0, sizeof *previous);
}
