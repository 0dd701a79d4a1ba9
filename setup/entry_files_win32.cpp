#include "setup/entry_files_win32.h"

#include "setup/paths_win32.h"
#include "setup/strings.h"

namespace {

// More names than any folder holds by chance; past them the folder is
// taken to refuse new files.
constexpr uint32_t TEMPORARY_NAME_TRIES = 4096;
// What an entry's stored attributes may set on its file.
constexpr DWORD STORED_ATTRIBUTES =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

void Fail(InstallJob* job, int failure, DWORD systemError) {
    job->failure = failure;
    job->systemError = systemError;
}

// Time (0: as it is) and attributes through the handle.
BOOL SetTimeAndAttributes(HANDLE file, const FILETIME* written, DWORD attributes) {
    FILE_BASIC_INFO info = {};
    info.LastWriteTime.LowPart = written->dwLowDateTime;
    info.LastWriteTime.HighPart = static_cast<LONG>(written->dwHighDateTime);
    info.FileAttributes = attributes;
    return SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info);
}

}  // namespace

int CreatePendingFile(InstallJob* job, const char* targetPath, PendingFile* file) {
    file->handle = nullptr;
    CopyBounded(file->targetPath, targetPath, PATH_CAPACITY);
    DWORD error = ERROR_FILE_EXISTS;
    for (uint32_t counter = 0; counter < TEMPORARY_NAME_TRIES; ++counter) {
        char temporary[PATH_CAPACITY];
        if (!BuildTemporaryPath(targetPath, counter, temporary, PATH_CAPACITY)) {
            // Only a target within a few characters of the limit gets here.
            Fail(job, INSTALL_NAME_TOO_LONG, 0);
            return 0;
        }
        if (EqualsIgnoreCase(temporary, targetPath)) continue;
        wchar_t wide[PATH_CAPACITY];
        if (!MultiByteToWideChar(CP_ACP, 0, temporary, -1, wide, PATH_CAPACITY)) {
            error = GetLastError();
            break;
        }
        // CREATE_NEW: a file that is there already, or a link, is never
        // taken over; no one else may open it while it is ours.
        HANDLE handle = CreateFileW(wide, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            file->handle = handle;
            return 1;
        }
        error = GetLastError();
        // A folder of that name refuses with "access denied" as well; only
        // a name with nothing there says that the folder itself refuses.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS &&
            !(error == ERROR_ACCESS_DENIED && !PathMissing(temporary)))
            break;
    }
    Fail(job, EXTRACT_CREATE_FAILED, error);
    return 0;
}

uint32_t WritePendingFile(void* file, const uint8_t* data, uint32_t n, uint32_t* systemError) {
    DWORD written = 0;
    if (!WriteFile(static_cast<PendingFile*>(file)->handle, data, n, &written, nullptr))
        *systemError = GetLastError();
    return written;
}

void CompletePendingFile(PendingFile* file, const FileHeader* header) {
    file->dosDateTime = header->dosDateTime;
    file->attributes = header->attributes;
    // The stored time is local time; an invalid one leaves the file's own.
    FILETIME local, written = {};
    if (!DosDateTimeToFileTime(static_cast<WORD>(file->dosDateTime >> 16),
                               static_cast<WORD>(file->dosDateTime & 0xFFFF), &local) ||
        !LocalFileTimeToFileTime(&local, &written))
        written = FILETIME{};
    const DWORD attributes = file->attributes & STORED_ATTRIBUTES;
    SetTimeAndAttributes(file->handle, &written, attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
}

int CommitPendingFile(InstallJob* job, PendingFile* file) {
    // Windows refuses to replace a read-only file: its flag goes first and
    // comes back when the replacement fails.
    const DWORD old = GetFileAttributesA(file->targetPath);
    const bool readOnly = old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY) &&
                          !(old & FILE_ATTRIBUTE_DIRECTORY);
    if (readOnly) SetFileAttributesA(file->targetPath, old & ~FILE_ATTRIBUTE_READONLY);
    // The full target path, replacing what is there.
    union {
        FILE_RENAME_INFO info;
        BYTE bytes[sizeof(FILE_RENAME_INFO) + PATH_CAPACITY * sizeof(wchar_t)];
    } renameTo = {};
    renameTo.info.ReplaceIfExists = TRUE;
    const int n = MultiByteToWideChar(CP_ACP, 0, file->targetPath, -1, renameTo.info.FileName, PATH_CAPACITY);
    renameTo.info.FileNameLength = n > 0 ? static_cast<DWORD>(n - 1) * sizeof(wchar_t) : 0;
    if (n > 0 && SetFileInformationByHandle(file->handle, FileRenameInfo, &renameTo, sizeof renameTo)) {
        CloseHandle(file->handle);
        file->handle = nullptr;
        return 1;
    }
    const DWORD error = GetLastError();
    if (readOnly) SetFileAttributesA(file->targetPath, old);
    DiscardPendingFile(file);
    Fail(job, INSTALL_PLACE_FAILED, error);
    return 0;
}

void DiscardPendingFile(PendingFile* file) {
    if (!file->handle) return;
    // A read-only file cannot be deleted: its stored attributes go first.
    const FILETIME unchanged = {};
    SetTimeAndAttributes(file->handle, &unchanged, FILE_ATTRIBUTE_NORMAL);
    FILE_DISPOSITION_INFO dispose = {TRUE};
    SetFileInformationByHandle(file->handle, FileDispositionInfo, &dispose, sizeof dispose);
    CloseHandle(file->handle);
    file->handle = nullptr;
}
