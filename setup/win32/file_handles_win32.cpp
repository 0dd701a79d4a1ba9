#include "setup/win32/file_handles_win32.h"

#include <winternl.h>

#include <cstring>

#include "setup/core/temporary_names.h"
#include "setup/win32/wide_text_win32.h"
#include "text/strings.h"

BOOL SetTimeAndAttributes(HANDLE file, const FILETIME* written, DWORD attributes) {
    FILE_BASIC_INFO info = {};
    info.LastWriteTime.LowPart = written->dwLowDateTime;
    info.LastWriteTime.HighPart = static_cast<LONG>(written->dwHighDateTime);
    info.FileAttributes = attributes;
    return SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info);
}

BOOL DeleteFileThrough(HANDLE file) {
    const FILETIME unchanged = {};
    SetTimeAndAttributes(file, &unchanged, FILE_ATTRIBUTE_NORMAL);  // a read-only file cannot be deleted
    FILE_DISPOSITION_INFO dispose = {TRUE};
    const BOOL deleted = SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
    CloseHandle(file);
    return deleted;
}

namespace {

// An NTSTATUS as the Win32 error GetLastError gives; whether it succeeded.
bool Succeeded(NTSTATUS status) {
    if (status >= 0) return true;
    SetLastError(RtlNtStatusToDosError(status));
    return false;
}

// The two forms of the same folder's path alike: "\\?\C:\..." or
// "\\?\UNC\server\..." as the system gives it, and "C:\..." or
// "\\server\..." as the run names it (no trailing separator but a root's,
// as the system gives it). Case is folded as the file system folds it.
bool SameFinalPath(const wchar_t* final, const wchar_t* path) {
    // "\\?\" as one 8-byte word: four comparisons cost the setup's code room.
    uint64_t prefix;
    memcpy(&prefix, final, sizeof prefix);
    if (prefix == 0x005C003F005C005Cull) {
        final += 4;
        if (CompareStringOrdinal(final, 4, L"UNC\\", 4, TRUE) == CSTR_EQUAL) {
            final += 3;  // "\server\..." against the "\server\..." in "\\server\..."
            ++path;
        }
    }
    return CompareStringOrdinal(final, -1, path, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

HANDLE OpenFolder(const char* path) {
    wchar_t wide[PATH_CAPACITY];
    const uint32_t n = ToWide(wide, path, PATH_CAPACITY);
    if (n > 3 && wide[n - 1] == L'\\') wide[n - 1] = 0;  // as the system gives the path
    HANDLE folder =
        CreateFileW(wide, FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION information;
    wchar_t final[LONG_PATH_CAPACITY], longForm[LONG_PATH_CAPACITY];
    const DWORD length = GetFinalPathNameByHandleW(folder, final, LONG_PATH_CAPACITY, VOLUME_NAME_DOS);
    DWORD longLength = 0;           // the long form only for a path that does not match as it is
    DWORD error = ERROR_DIRECTORY;  // a file of that name
    if (GetFileInformationByHandle(folder, &information) && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (!(information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && length > 0 &&
            length < LONG_PATH_CAPACITY &&
            (SameFinalPath(final, wide) || ((longLength = GetLongPathNameW(wide, longForm, LONG_PATH_CAPACITY)) > 0 &&
                                            longLength < LONG_PATH_CAPACITY && SameFinalPath(final, longForm))))
            return folder;
        error = ERROR_REPARSE_TAG_MISMATCH;
    }
    CloseHandle(folder);
    SetLastError(error);
    return nullptr;
}

HANDLE OpenInFolder(HANDLE folder, const char* name, DWORD access, DWORD share, DWORD disposition) {
    wchar_t wide[PATH_CAPACITY];
    const USHORT bytes = static_cast<USHORT>(ToWide(wide, name, PATH_CAPACITY) * sizeof(wchar_t));
    UNICODE_STRING relative = {bytes, bytes, wide};
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &relative, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status;
    // A name that does not fit comes empty, and opens the folder itself,
    // which FILE_NON_DIRECTORY_FILE refuses.
    HANDLE file = INVALID_HANDLE_VALUE;
    return Succeeded(NtCreateFile(&file, access, &object, &status, nullptr, 0, share, disposition,
                                  FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT,
                                  nullptr, 0))
               ? file
               : INVALID_HANDLE_VALUE;
}

BOOL RenameInFolder(HANDLE file, HANDLE folder, const char* name, BOOL replace) {
    union {
        FILE_RENAME_INFORMATION info;
        BYTE bytes[sizeof(FILE_RENAME_INFORMATION) + PATH_CAPACITY * sizeof(wchar_t)];
    } renameTo = {};
    renameTo.info.ReplaceIfExists = replace != FALSE;
    renameTo.info.RootDirectory = folder;
    renameTo.info.FileNameLength = ToWide(renameTo.info.FileName, name, PATH_CAPACITY) * sizeof(wchar_t);
    IO_STATUS_BLOCK status;
    return Succeeded(NtSetInformationFile(file, &status, &renameTo, sizeof renameTo, FileRenameInformation));
}

void RemoveInstallLeftovers(HANDLE folder) {
    // 8-byte aligned, as the entries are.
    union {
        FILE_ID_BOTH_DIR_INFO first;
        BYTE bytes[8 * 1024];
    } listing;
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder, kind, &listing, sizeof listing)) {
        kind = FileIdBothDirectoryInfo;
        for (BYTE* at = listing.bytes;; at += reinterpret_cast<FILE_ID_BOTH_DIR_INFO*>(at)->NextEntryOffset) {
            FILE_ID_BOTH_DIR_INFO* entry = reinterpret_cast<FILE_ID_BOTH_DIR_INFO*>(at);
            char name[PATH_CAPACITY];
            const int n = WideCharToMultiByte(CP_ACP, 0, entry->FileName,
                                              static_cast<int>(entry->FileNameLength / sizeof(wchar_t)), name,
                                              PATH_CAPACITY - 1, nullptr, nullptr);
            name[n] = 0;  // 0 when it did not fit
            if (!(entry->FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
                IsInstallLeftoverName(name)) {
                // Opened relative to the folder by the name just listed:
                // what has that name now is deleted only when it is no link,
                // no folder and has no other name (a hard link to a file
                // elsewhere): a file id would show no more.
                HANDLE leftover = OpenInFolder(folder, name, REPLACED_ACCESS, SHARE_ALL, FILE_OPEN);
                BY_HANDLE_FILE_INFORMATION information;
                if (leftover != INVALID_HANDLE_VALUE) {
                    if (GetFileInformationByHandle(leftover, &information) && information.nNumberOfLinks == 1)
                        DeleteFileThrough(leftover);
                    else
                        CloseHandle(leftover);
                }
            }
            if (!entry->NextEntryOffset) break;
        }
    }
}
