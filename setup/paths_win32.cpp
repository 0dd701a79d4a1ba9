#include "setup/paths_win32.h"

#include <windows.h>
#include <shlobj.h>

#include "setup/owners_win32.h"
#include "setup/strings.h"

int PathMissing(const char* path) {
    return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES ? -1 : 0;
}

static int MakeFolder(void*, const char* path) {
    if (CreateDirectoryA(path, nullptr)) return DIRCHAIN_OK;
    return GetLastError() == ERROR_PATH_NOT_FOUND ? DIRCHAIN_PARENT_MISSING : DIRCHAIN_FAILED;
}

int CreateDirectoryChain(const char* path) { return CreateDirectoryChain(path, MakeFolder, nullptr); }

void GetSpecialFolderPath(int csidl, char* out) {
    out[0] = 0;
    ItemList items;
    if (SHGetSpecialFolderLocation(nullptr, csidl, items.out()) != S_OK || !items.get()) return;
    SHGetPathFromIDListA(items.get(), out);
}

void GetQuickLaunchPath(char* out, uint32_t capacity) {
    if (capacity == 0) return;
    char appData[PATH_CAPACITY];
    GetSpecialFolderPath(SETUP_CSIDL_APPDATA, appData);
    BuildQuickLaunchPath(appData, out, capacity);
}

int QuickLaunchExists() {
    char path[PATH_CAPACITY];
    GetQuickLaunchPath(path, PATH_CAPACITY);
    return path[0] && !PathMissing(path) ? 1 : 0;
}
