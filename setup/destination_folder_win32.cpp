/*
 * Makes the destination folder with its missing parents, takes them back when a run fails, and
 * tells whether the volume has room. NearestExistingFolder has to be asked before
 * CreateDestination: its answer marks where RemoveMadeFolders stops, and after a successful
 * creation it would be the destination itself.
 */
#include "setup/destination_folder_win32.h"

#include <windows.h>
#include <sddl.h>

#include "setup/core/destination.h"
#include "setup/registry_win32.h"
#include "setup/win32/paths_win32.h"
#include "setup/win32/wide_text_win32.h"
#include "text/strings.h"

namespace {

// The programs folders as the system names them (the 64-bit and 32-bit
// ones on 64-bit Windows, as either kind of process sees the key).
constexpr const char* PROGRAM_FOLDER_VALUES[] = {PROGRAM_FILES_VALUE, "ProgramFilesDir (x86)", "ProgramW6432Dir"};

bool InsideProgramFolders(const char* path) {
    for (const char* value : PROGRAM_FOLDER_VALUES) {
        char folder[PATH_CAPACITY];
        // A value that is absent, as some are on 32-bit Windows, or empty is passed over and
        // cannot match.
        if (ReadRegistryText(MachineRegistryRoot(), PROGRAM_FILES_KEY, value, folder, PATH_CAPACITY) && folder[0] &&
            LiesInside(path, folder))
            return true;
    }
    return false;
}

}  // namespace

void NearestExistingFolder(const char* path, char* out) {
    CopyBounded(out, path, PATH_CAPACITY);
    while (out[0] && PathMissing(out)) StripLastComponent(out);
}

void CreateDestination(const char* destination) {
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
    // Inside the programs folders the descriptor stays null, so new folders inherit their parent's
    // access; LocalFree accepts null.
    if (!InsideProgramFolders(destination))
        ConvertStringSecurityDescriptorToSecurityDescriptorA(PROTECTED_FOLDER_ACCESS, SDDL_REVISION_1,
                                                             &security.lpSecurityDescriptor, nullptr);
    CreateDirectoryChain(destination, &security);
    LocalFree(security.lpSecurityDescriptor);
}

void RemoveMadeFolders(const char* destination, const char* existing) {
    char folder[PATH_CAPACITY];
    CopyBounded(folder, destination, PATH_CAPACITY);
    // With destination C:\A\B\C and existing C:\A, C goes first, then B, and the loop ends at A.
    // RemoveDirectoryA refuses a folder that still holds something.
    while (folder[0] && !SameFolder(folder, existing) && LiesInside(folder, existing)) {
        RemoveDirectoryA(folder);
        StripLastComponent(folder);
    }
}

bool HasRoomFor(const char* destination, uint64_t needed) {
    char folder[PATH_CAPACITY];
    NearestExistingFolder(destination, folder);
    // GetDiskFreeSpaceExW needs the trailing backslash when the folder is a network share.
    AddTrailingSeparator(folder, PATH_CAPACITY);
    wchar_t wide[PATH_CAPACITY];
    ToWide(wide, folder, PATH_CAPACITY);
    ULARGE_INTEGER available;
    return !folder[0] || !GetDiskFreeSpaceExW(wide, &available, nullptr, nullptr) || needed <= available.QuadPart;
}
