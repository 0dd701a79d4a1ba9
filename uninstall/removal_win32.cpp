#include "uninstall/removal_win32.h"

#include <windows.h>
#include <shlobj.h>

#include <initializer_list>

#include "setup/core/install_records.h"
#include "setup/core/shortcut_paths.h"
#include "setup/win32/file_handles_win32.h"
#include "setup/win32/log_win32.h"
#include "setup/win32/owners_win32.h"
#include "setup/win32/paths_win32.h"
#include "setup/win32/uninstall_data_win32.h"
#include "setup/win32/wide_text_win32.h"
#include "text/strings.h"
#include "uninstall/uninstall_rules.h"

namespace {

// What became of a listed file.
enum ListedFile {
    LISTED_ABSENT,
    LISTED_REMOVED,
    LISTED_KEPT,    // not one of the versions the setup installs (changed, or another's)
    LISTED_BUSY,    // the setup's, but a running program keeps it from being deleted
    LISTED_IN_USE,  // could not be opened: try again later
};

// A program asked to close may first ask its user about unsaved work.
constexpr int CLOSE_WAIT_ROUNDS = 100;
constexpr DWORD CLOSE_WAIT_MS = 100;
// A program that has just closed its window may hold its files a moment longer.
constexpr DWORD RETRY_PAUSE_MS = 1000;

// A string value of at most 259 bytes, terminated; empty when missing.
void ReadRegistryText(HKEY key, const char* name, char* out) {
    out[0] = 0;
    DWORD type = 0, size = PATH_CAPACITY - 1;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        out[0] = 0;
        return;
    }
    out[size < PATH_CAPACITY ? size : PATH_CAPACITY - 1] = 0;
}

// Links are small; a larger file under a link's name is none of ours.
constexpr DWORD MAX_LINK_BYTES = 64 * 1024;

// The target the shell link file open as file stores, or empty: its bytes
// read through the handle and handed to the shell's link object as a
// stream, so the shell opens nothing by name.
void ReadLinkTarget(HANDLE file, char* target) {
    target[0] = 0;
    const DWORD size = GetFileSize(file, nullptr);
    if (size == INVALID_FILE_SIZE || size == 0 || size > MAX_LINK_BYTES) return;
    HGLOBAL bytes = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!bytes) return;
    DWORD got = 0;
    void* at = GlobalLock(bytes);
    const bool read = at && ReadFile(file, at, size, &got, nullptr) && got == size;
    if (at) GlobalUnlock(bytes);
    IStream* stream = nullptr;
    if (!read || FAILED(CreateStreamOnHGlobal(bytes, TRUE, &stream))) {
        GlobalFree(bytes);
        return;
    }
    ComRef<IShellLinkA> link;
    ComRef<IPersistStream> persist;
    // SLGP_RAWPATH: the target as stored, whether or not it still exists.
    if (SUCCEEDED(CoCreateInstance(__uuidof(ShellLink), nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkA),
                                   link.outVoid())) &&
        SUCCEEDED(link->QueryInterface(__uuidof(IPersistStream), persist.outVoid())) &&
        SUCCEEDED(persist->Load(stream)))
        link->GetPath(target, PATH_CAPACITY, nullptr, SLGP_RAWPATH);
    stream->Release();  // and with it the memory
}

// Deletes the link name in the held folder when it points directly into
// folder (the product's): opened relative to the folder's handle, without
// following a link, read and deleted through its own handle. shown is its
// path, for the log.
void RemoveLinkIn(HANDLE linkFolder, const char* name, const char* shown, const char* folder) {
    HANDLE file = OpenFileInFolder(linkFolder, name);
    if (file == INVALID_HANDLE_VALUE) return;
    char target[PATH_CAPACITY];
    ReadLinkTarget(file, target);
    if (LiesDirectlyIn(target, folder) && DeleteFileThrough(file))
        LogFormat("Removed the shortcut %s", shown);
    else
        CloseHandle(file);
}

// The folder of a user's shell folder, held: not when it is, or lies
// behind, a junction or link (LiesBehindLink, which Wine can show), nor
// when its handle resolves elsewhere (OpenFolder). Null then, and the log
// says so; null without a word when there is no such folder.
HANDLE HoldShellFolder(const char* path) {
    if (!path[0] || PathMissing(path)) return nullptr;
    HANDLE held = LiesBehindLink(path) ? nullptr : OpenFolder(path);
    if (!held) LogFormat("Left behind a link: %s", path);
    return held;
}

// Through one in a user's own Programs folder, or in the desktop and Quick
// Launch folders of the profile, the elevated removal of the links (and of
// the group folder once empty) would reach any folder: those folders are
// held first, and each link is reached through them.
void RemoveGroup(int csidl, const char* groupName, const char* folder) {
    char programs[PATH_CAPACITY];
    GetSpecialFolderPath(csidl, programs);
    char group[PATH_CAPACITY];
    BuildGroupFolder(programs, groupName, group, PATH_CAPACITY);
    HANDLE held = HoldShellFolder(group);
    if (!held) return;
    char groupWithSeparator[PATH_CAPACITY];
    CopyBounded(groupWithSeparator, group, PATH_CAPACITY);
    AddTrailingSeparator(groupWithSeparator, PATH_CAPACITY);
    char link[LONG_PATH_CAPACITY];
    for (const char* name : {groupName, UNINSTALL_LINK_NAME}) {
        BuildGroupLinkPath(groupWithSeparator, name, link, LONG_PATH_CAPACITY);
        if (link[0]) RemoveLinkIn(held, link + NamePartOffset(link), link, folder);
    }
    RemoveFolderIfEmpty(held);  // only when nothing else is left in it; closes the handle
}

void RemoveFolderLink(const char* linkFolder, const char* groupName, const char* folder) {
    HANDLE held = HoldShellFolder(linkFolder);
    if (!held) return;
    char link[LONG_PATH_CAPACITY];
    BuildFolderLinkPath(linkFolder, groupName, link, LONG_PATH_CAPACITY);
    if (link[0]) RemoveLinkIn(held, link + NamePartOffset(link), link, folder);
    CloseHandle(held);
}

void RemoveInstallLocation(const UninstallData* data, const char* folder) {
    if (!data->productId[0] || !data->installLocationKey[0]) return;
    bool emptied = false;
    {
        RegistryKey vendor;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, data->installLocationKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                          vendor.out()) != ERROR_SUCCESS)
            return;
        char location[PATH_CAPACITY];
        ReadRegistryText(vendor.get(), data->productId, location);
        if (SameFolder(location, folder) && RegDeleteValueA(vendor.get(), data->productId) == ERROR_SUCCESS)
            LogFormat("Registry value HKEY_CURRENT_USER\\%s\\%s deleted", data->installLocationKey, data->productId);
        DWORD subkeys = 1, values = 1;
        emptied = RegQueryInfoKeyA(vendor.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                   nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                  subkeys == 0 && values == 0;
    }
    // The vendor's key goes too once no product of its keeps anything there.
    if (emptied) RegDeleteKeyA(HKEY_CURRENT_USER, data->installLocationKey);
}

void RemoveUninstallKey(const UninstallData* data, const char* folder) {
    if (!data->uninstallKey[0]) return;
    char command[PATH_CAPACITY];
    {
        RegistryKey entry;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, data->uninstallKey, 0, KEY_QUERY_VALUE, entry.out()) != ERROR_SUCCESS)
            return;
        ReadRegistryText(entry.get(), UNINSTALL_STRING_VALUE, command);
    }
    char commandFolder[PATH_CAPACITY];
    UninstallCommandFolder(command, commandFolder, PATH_CAPACITY);
    if (SameFolder(commandFolder, folder) && RegDeleteKeyA(HKEY_LOCAL_MACHINE, data->uninstallKey) == ERROR_SUCCESS)
        LogFormat("Registry key HKEY_LOCAL_MACHINE\\%s deleted", data->uninstallKey);
}

}  // namespace

void* OpenFileInFolder(void* folder, const char* name) {
    return OpenInFolder(folder, name, GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, FILE_OPEN);
}

void RemoveFolderIfEmpty(void* productFolder) {
    // Where the system says the handle's folder is: on Windows where it is
    // now (a folder above it renamed since is followed, a link put under
    // its old name is not); Wine gives the path it was opened by. The
    // handle goes first: it shares no deleting.
    wchar_t path[LONG_PATH_CAPACITY];
    const DWORD length = GetFinalPathNameByHandleW(productFolder, path, LONG_PATH_CAPACITY, VOLUME_NAME_DOS);
    CloseHandle(productFolder);
    if (length > 0 && length < LONG_PATH_CAPACITY) RemoveDirectoryW(path);  // only when nothing is left in it
}

namespace {

// Deletes the listed file (at path, in the product folder) when it is one
// of the listed name's versions, tested and deleted through one handle.
ListedFile RemoveListedFile(HANDLE productFolder, const char* path, const char* listed) {
    HANDLE file = OpenFileInFolder(productFolder, listed);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD attributes = GetFileAttributesA(path);
        if (attributes == INVALID_FILE_ATTRIBUTES) return LISTED_ABSENT;
        // A folder of that name is not ours; a file that cannot be opened is in use.
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? LISTED_KEPT : LISTED_IN_USE;
    }
    if (!IsListedVersion(file, listed)) {
        CloseHandle(file);
        LogFormat("Kept %s: not the file the setup installed", path);
        return LISTED_KEPT;
    }
    if (!DeleteFileThrough(file)) return LISTED_BUSY;
    LogFormat("Removed %s", path);
    return LISTED_REMOVED;
}

// One pass over the listed files; the last one registers the deletion of
// those the setup's that are busy still at the next restart.
uint32_t RemovalPass(const UninstallData* data, HANDLE productFolder, const char* folder, const char* keep, bool last,
                     uint32_t* atRestart) {
    uint32_t left = 0;
    for (const char* name = data->names; *name; name = NextUninstallName(name)) {
        char path[PATH_CAPACITY];
        // Built as the setup built it, cut where its path was cut.
        CopyBounded(path, folder, PATH_CAPACITY);
        AppendPathPart(path, name, PATH_CAPACITY);
        if (SameFileName(path, keep)) continue;
        // A name with a folder in it would be opened through that folder,
        // which may be a link: the setup installs none such.
        const ListedFile outcome = FindSeparator(name) ? LISTED_KEPT : RemoveListedFile(productFolder, path, name);
        if (outcome == LISTED_BUSY && last && MoveFileExA(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
            LogFormat("In use, deleted at restart: %s", path);
            ++*atRestart;
        } else if (outcome == LISTED_BUSY || outcome == LISTED_IN_USE) {
            if (last) LogFormat("In use, not removed: %s", path);
            left++;
        }
    }
    return left;
}

}  // namespace

bool CloseRunningCopies(const char* windowClass) {
    if (!windowClass[0] || !FindWindowA(windowClass, nullptr)) return false;
    for (HWND window = nullptr; (window = FindWindowExA(nullptr, window, windowClass, nullptr)) != nullptr;)
        PostMessageA(window, WM_CLOSE, 0, 0);
    for (int round = 0; round < CLOSE_WAIT_ROUNDS && FindWindowA(windowClass, nullptr); ++round) Sleep(CLOSE_WAIT_MS);
    return true;
}

void* OpenProductFolder(const char* folder) {
    // Inheritable: the copy that removes the uninstaller removes its file
    // and the folder through it (self_removal_win32.h).
    HANDLE handle = OpenFolder(folder);
    if (handle) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    if (!handle) LogFormat("The folder %s is not where it was, or behind a link: nothing removed", folder);
    return handle;
}

uint32_t RemoveInstalledFiles(const UninstallData* data, void* productFolder, const char* folder, const char* keep,
                              uint32_t* atRestart) {
    *atRestart = 0;
    if (!productFolder) {
        uint32_t listed = 0;
        for (const char* name = data->names; *name; name = NextUninstallName(name)) ++listed;
        return listed;
    }
    RemoveInstallLeftovers(productFolder);
    uint32_t left = RemovalPass(data, productFolder, folder, keep, false, atRestart);
    if (left) {
        Sleep(RETRY_PAUSE_MS);
        left = RemovalPass(data, productFolder, folder, keep, true, atRestart);
    }
    // The folder too, once those files have gone (the system removes only
    // an empty one).
    if (*atRestart) MoveFileExA(folder, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return left;
}

bool IsInstalledVersion(const char* path, const char* listed) {
    wchar_t wide[PATH_CAPACITY];
    ToWide(wide, path, PATH_CAPACITY);
    KernelHandle file(CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return file.valid() && IsListedVersion(file.get(), listed);
}

void RemoveShortcuts(const char* groupName, const char* folder) {
    if (!groupName[0]) return;
    RemoveGroup(SETUP_CSIDL_COMMON_PROGRAMS, groupName, folder);
    RemoveGroup(SETUP_CSIDL_PROGRAMS, groupName, folder);
    // The all-users desktop, where an elevated setup puts its link, and the
    // user's own, where an earlier one did.
    char linkFolder[PATH_CAPACITY];
    for (int desktop : {SETUP_CSIDL_COMMON_DESKTOPDIRECTORY, SETUP_CSIDL_DESKTOP}) {
        GetSpecialFolderPath(desktop, linkFolder);
        RemoveFolderLink(linkFolder, groupName, folder);
    }
    GetQuickLaunchPath(linkFolder, PATH_CAPACITY);
    RemoveFolderLink(linkFolder, groupName, folder);
}

void RemoveRegistryEntries(const UninstallData* data, const char* folder) {
    RemoveInstallLocation(data, folder);
    RemoveUninstallKey(data, folder);
}

bool FolderHoldsOthers(const char* folder, const char* keep) {
    char pattern[PATH_CAPACITY];
    CopyBounded(pattern, folder, PATH_CAPACITY);
    AppendPathPart(pattern, "*", PATH_CAPACITY);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool others = false;
    const char* keepName = keep + NamePartOffset(keep);
    do {
        const char* name = found.cFileName;
        if ((name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) || SameFileName(name, keepName)) continue;
        others = true;
    } while (!others && FindNextFileA(search, &found));
    FindClose(search);
    return others;
}
