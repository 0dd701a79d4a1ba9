#include "setup/win32/paths_win32.h"

#include <windows.h>
#include <shlobj.h>

#include "setup/core/shortcut_paths.h"
#include "setup/win32/owners_win32.h"
#include "setup/win32/shell_library_win32.h"
#include "text/strings.h"

bool PathMissing(const char* path) { return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES; }

static DirChainResult MakeFolder(void* security, const char* path) {
    if (CreateDirectoryA(path, static_cast<SECURITY_ATTRIBUTES*>(security))) return DIRCHAIN_OK;
    return GetLastError() == ERROR_PATH_NOT_FOUND ? DIRCHAIN_PARENT_MISSING : DIRCHAIN_FAILED;
}

DirChainResult CreateDirectoryChain(const char* path, void* security) {
    return CreateDirectoryChain(path, MakeFolder, security);
}

bool LiesBehindLink(const char* path) {
    char folder[PATH_CAPACITY];
    CopyBounded(folder, path, PATH_CAPACITY);
    for (uint32_t length = TextLength(folder); length;) {
        const DWORD attributes = GetFileAttributesA(folder);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
        StripLastComponent(folder);
        // A root ("C:\") stays as it is: the walk ends there.
        const uint32_t shorter = TextLength(folder);
        length = shorter < length ? shorter : 0;
    }
    return false;
}

bool RunsElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    KernelHandle owner(token);
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    return GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) && elevation.TokenIsElevated;
}

void GetDesktopPath(char* out) {
    GetSpecialFolderPath(RunsElevated() ? SETUP_CSIDL_COMMON_DESKTOPDIRECTORY : SETUP_CSIDL_DESKTOP, out);
}

void GetSpecialFolderPath(int csidl, char* out) {
    out[0] = 0;
    ItemList items;
    if (ShellGetSpecialFolderLocation(csidl, items.out()) != S_OK || !items.get()) return;
    ShellGetPathFromIdList(items.get(), out);
}

void GetQuickLaunchPath(char* out, uint32_t capacity) {
    if (capacity == 0) return;
    char appData[PATH_CAPACITY];
    GetSpecialFolderPath(SETUP_CSIDL_APPDATA, appData);
    BuildQuickLaunchPath(appData, out, capacity);
}

bool QuickLaunchExists() {
    char path[PATH_CAPACITY];
    GetQuickLaunchPath(path, PATH_CAPACITY);
    return path[0] && !PathMissing(path);
}
