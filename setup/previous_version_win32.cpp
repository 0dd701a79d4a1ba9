#include "setup/previous_version_win32.h"

#include <windows.h>

#include <cstring>

#include "engine/memory.h"
#include "setup/core/install_records.h"
#include "setup/win32/owners_win32.h"
#include "setup/win32/uninstall_data_win32.h"
#include "setup/win32/wide_text_win32.h"
#include "text/strings.h"

bool ReadPreviousVersion(const char* destination, const char* groupName, PreviousVersion* previous) {
    memset(previous, 0, sizeof *previous);
    char path[PATH_CAPACITY];
    CopyBounded(path, destination, PATH_CAPACITY);
    if (AppendPathPart(path, UNINSTALLER_NAME, PATH_CAPACITY) != APPEND_OK) return false;
    wchar_t wide[PATH_CAPACITY];
    ToWide(wide, path, PATH_CAPACITY);
    // A link is no uninstaller the previous version left.
    KernelHandle file(CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) return false;
    UninstallData data;
    char* payload = ReadUninstallData(file.get(), &data);
    if (!payload || !DescribesProduct(&data, groupName)) {
        FreeAndClear(&payload);
        return false;
    }
    previous->payload = payload;
    previous->data = data;
    return true;
}

void ReleasePreviousVersion(PreviousVersion* previous) {
    FreeAndClear(&previous->payload);
    memset(previous, 0, sizeof *previous);
}
