#include "setup/entry_files_win32.h"

#include <windows.h>

#include "engine/extract.h"
#include "setup/owners_win32.h"
#include "setup/paths_win32.h"
#include "setup/strings.h"

namespace {

// More names than any folder holds by chance; past them the folder is
// taken to refuse new files.
constexpr uint32_t TEMPORARY_NAME_TRIES = 4096;

void Fail(InstallJob* job, int failure, DWORD systemError) {
    job->failure = failure;
    job->systemError = systemError;
}

void ForgetEntry(InstallJob* job) {
    job->temporaryPath[0] = 0;
    job->targetPath[0] = 0;
}

}  // namespace

int ReserveTemporaryFile(InstallJob* job) {
    DWORD error = ERROR_FILE_EXISTS;
    for (uint32_t counter = 0; counter < TEMPORARY_NAME_TRIES; ++counter) {
        if (!BuildTemporaryPath(job->targetPath, counter, job->temporaryPath, PATH_CAPACITY)) {
            // Only a target within a few characters of the limit gets here.
            ForgetEntry(job);
            Fail(job, INSTALL_NAME_TOO_LONG, 0);
            return 0;
        }
        if (EqualsIgnoreCase(job->temporaryPath, job->targetPath)) continue;
        // CREATE_NEW: a file that is there already is never taken over.
        KernelHandle file(CreateFileA(job->temporaryPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.valid()) return 1;
        error = GetLastError();
        // A folder of that name refuses with "access denied" as well; only
        // a name with nothing there says that the folder itself refuses.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS &&
            !(error == ERROR_ACCESS_DENIED && !PathMissing(job->temporaryPath)))
            break;
    }
    ForgetEntry(job);
    Fail(job, EXTRACT_CREATE_FAILED, error);
    return 0;
}

int PutEntryInPlace(InstallJob* job) {
    // Windows refuses to replace a read-only file: its flag goes first and
    // comes back when the replacement fails.
    DWORD old = GetFileAttributesA(job->targetPath);
    bool readOnly = old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY) &&
                    !(old & FILE_ATTRIBUTE_DIRECTORY);
    if (readOnly) SetFileAttributesA(job->targetPath, old & ~FILE_ATTRIBUTE_READONLY);
    if (MoveFileExA(job->temporaryPath, job->targetPath, MOVEFILE_REPLACE_EXISTING)) {
        ForgetEntry(job);
        return 1;
    }
    DWORD error = GetLastError();
    if (readOnly) SetFileAttributesA(job->targetPath, old);
    RemoveTemporaryFile(job);
    Fail(job, INSTALL_PLACE_FAILED, error);
    return 0;
}

void RemoveTemporaryFile(InstallJob* job) {
    if (job->temporaryPath[0]) {
        // The engine may have made it read-only already.
        SetFileAttributesA(job->temporaryPath, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(job->temporaryPath);
    }
    ForgetEntry(job);
}
