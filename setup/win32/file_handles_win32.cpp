#include "setup/win32/file_handles_win32.h"

#include "setup/core/temporary_names.h"
#include "setup/win32/wide_text_win32.h"
#include "text/strings.h"

HANDLE OpenExisting(const char* path, DWORD access, DWORD share, DWORD flags) {
    wchar_t wide[PATH_CAPACITY];
    ToWide(wide, path, PATH_CAPACITY);
    return CreateFileW(wide, access, share, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr);
}

BOOL SetTimeAndAttributes(HANDLE file, const FILETIME* written, DWORD attributes) {
    FILE_BASIC_INFO info = {};
    info.LastWriteTime.LowPart = written->dwLowDateTime;
    info.LastWriteTime.HighPart = static_cast<LONG>(written->dwHighDateTime);
    info.FileAttributes = attributes;
    return SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info);
}

BOOL RenameThrough(HANDLE file, const char* path, BOOL replace) {
    union {
        FILE_RENAME_INFO info;
        BYTE bytes[sizeof(FILE_RENAME_INFO) + PATH_CAPACITY * sizeof(wchar_t)];
    } renameTo = {};
    renameTo.info.ReplaceIfExists = replace;
    const int n = MultiByteToWideChar(CP_ACP, 0, path, -1, renameTo.info.FileName, PATH_CAPACITY);
    if (n <= 0) return FALSE;
    renameTo.info.FileNameLength = static_cast<DWORD>(n - 1) * sizeof(wchar_t);
    return SetFileInformationByHandle(file, FileRenameInfo, &renameTo, sizeof renameTo);
}

BOOL DeleteFileThrough(HANDLE file) {
    const FILETIME unchanged = {};
    SetTimeAndAttributes(file, &unchanged, FILE_ATTRIBUTE_NORMAL);  // a read-only file cannot be deleted
    FILE_DISPOSITION_INFO dispose = {TRUE};
    const BOOL deleted = SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
    CloseHandle(file);
    return deleted;
}

void RemoveInstallLeftovers(const char* folder) {
    char path[PATH_CAPACITY];
    CopyBounded(path, folder, PATH_CAPACITY);
    if (AppendPathPart(path, "~setupkit-*", PATH_CAPACITY) != APPEND_OK) return;  // IsInstallLeftoverName sorts them
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
            !IsInstallLeftoverName(found.cFileName))
            continue;
        CopyBounded(path, folder, PATH_CAPACITY);
        if (AppendPathPart(path, found.cFileName, PATH_CAPACITY) != APPEND_OK) continue;
        HANDLE leftover = OpenExisting(path, REPLACED_ACCESS, SHARE_ALL, 0);
        if (leftover != INVALID_HANDLE_VALUE) DeleteFileThrough(leftover);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}
