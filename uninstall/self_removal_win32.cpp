#include "uninstall/self_removal_win32.h"

#include <windows.h>
#include <ntsecapi.h>
#include <sddl.h>

#include "setup/win32/file_handles_win32.h"
#include "setup/win32/owners_win32.h"
#include "setup/win32/paths_win32.h"
#include "text/strings.h"

namespace {

// How long the copy waits for the uninstaller to end, and then for its file
// to become deletable.
constexpr DWORD PARENT_WAIT_MS = 60 * 1000;
constexpr int DELETE_ROUNDS = 50;
constexpr DWORD DELETE_PAUSE_MS = 100;
// Uninstallers are small; a larger file at the path is not ours.
constexpr DWORD MAX_COMPARED = 16u << 20;

struct HeapBlock {
    BYTE* bytes = nullptr;
    HeapBlock() = default;
    ~HeapBlock() {
        if (bytes) HeapFree(GetProcessHeap(), 0, bytes);
    }
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;
};

// The whole open file, from its start, into block (size bytes); false when
// it cannot be read whole.
bool ReadWholeThrough(HANDLE file, DWORD* size, HeapBlock* block) {
    *size = GetFileSize(file, nullptr);
    if (*size == INVALID_FILE_SIZE || *size > MAX_COMPARED) return false;
    block->bytes = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, *size ? *size : 1));
    DWORD got = 0;
    return block->bytes && SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 &&
           ReadFile(file, block->bytes, *size, &got, nullptr) && got == *size;
}

// The whole file at path; false when it cannot be opened or read whole.
bool ReadWhole(const char* path, DWORD* size, HeapBlock* block) {
    KernelHandle file(
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
    return file.valid() && ReadWholeThrough(file.get(), size, block);
}

bool SameContents(const char* a, const char* b) {
    HeapBlock first, second;
    DWORD firstSize = 0, secondSize = 0;
    if (!ReadWhole(a, &firstSize, &first) || !ReadWhole(b, &secondSize, &second) || firstSize != secondSize)
        return false;
    for (DWORD i = 0; i < firstSize; ++i)
        if (first.bytes[i] != second.bytes[i]) return false;
    return true;
}

// The copy's file name in its folder.
constexpr char COPY_NAME[] = "UnInst.exe";
// Folder names tried before the temporary folder is taken to refuse.
constexpr int FOLDER_TRIES = 16;

// A new folder for the copy, with a random name (folder holds 260 bytes):
// under the system's temporary folder when elevated, with access for the
// system and administrators only; else under the user's own temporary
// folder, which is the user's alone. A name that is taken (by chance, or by
// someone who guessed it) is passed over: the folder is always one this
// run created.
bool MakeCopyFolder(char* folder) {
    char base[PATH_CAPACITY];
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
    DWORD length = 0;
    if (RunsElevated() && (length = GetWindowsDirectoryA(base, PATH_CAPACITY)) > 0 && length < PATH_CAPACITY) {
        AppendPathPart(base, "Temp", PATH_CAPACITY);
        ConvertStringSecurityDescriptorToSecurityDescriptorA(ADMINISTRATORS_ONLY_ACCESS, SDDL_REVISION_1,
                                                             &security.lpSecurityDescriptor, nullptr);
    } else if ((length = GetTempPathA(PATH_CAPACITY, base)) == 0 || length >= PATH_CAPACITY) {
        return false;
    }
    bool made = false;
    for (int attempt = 0; attempt < FOLDER_TRIES && !made; ++attempt) {
        uint32_t random[2] = {};
        if (!RtlGenRandom(random, sizeof random)) break;
        char name[32];
        wsprintfA(name, "UnInst-%08lX%08lX", static_cast<unsigned long>(random[0]),
                  static_cast<unsigned long>(random[1]));
        CopyBounded(folder, base, PATH_CAPACITY);
        made = AppendPathPart(folder, name, PATH_CAPACITY) == APPEND_OK && CreateDirectoryA(folder, &security);
    }
    LocalFree(security.lpSecurityDescriptor);
    return made;
}

// Writes a file that must not exist yet (CREATE_NEW: never one that is
// there, nor where a link there points).
bool WriteNewFile(const char* path, const BYTE* bytes, DWORD size) {
    KernelHandle file(
        CreateFileA(path, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    DWORD written = 0;
    if (WriteFile(file.get(), bytes, size, &written, nullptr) && written == size) return true;
    FILE_DISPOSITION_INFO dispose = {TRUE};
    SetFileInformationByHandle(file.get(), FileDispositionInfo, &dispose, sizeof dispose);
    return false;
}

// True when the open file holds exactly these bytes.
bool HoldsBytes(HANDLE file, const BYTE* bytes, DWORD size) {
    HeapBlock read;
    DWORD got = 0;
    read.bytes = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, size ? size : 1));
    if (!read.bytes || !ReadFile(file, read.bytes, size, &got, nullptr) || got != size) return false;
    for (DWORD i = 0; i < size; ++i)
        if (read.bytes[i] != bytes[i]) return false;
    BYTE more;
    return ReadFile(file, &more, 1, &got, nullptr) && got == 0;
}

// Starts the copy at path (in folder) with "/X", holding its file from
// before it is checked until the copy has it. False when it could not start.
bool StartCopy(const char* copy, const char* folder, const char* ownPath, const BYTE* image, DWORD size) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    // Held without write or delete sharing until the copy runs, and then by
    // the copy, which inherits it: no one can change or replace the copy
    // meanwhile. Its bytes are read back through it, so that nothing can
    // have changed them since they were written either. Closed here once
    // the copy runs, the copy's inherited handle is the last one, and with
    // it the file goes.
    KernelHandle held(CreateFileA(copy, GENERIC_READ | DELETE, FILE_SHARE_READ, &inheritable, OPEN_EXISTING,
                                  FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    HANDLE parent = nullptr;
    if (!held.valid() || !HoldsBytes(held.get(), image, size) ||
        !DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &parent, SYNCHRONIZE, TRUE, 0))
        return false;
    KernelHandle parentHandle(parent);
    char commandLine[2 * PATH_CAPACITY + 48];
    wsprintfA(commandLine, "\"%s\" /X %lu %lu %s", copy, static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(parent)),
              static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(held.get())), ownPath);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(copy, commandLine, nullptr, nullptr, TRUE, 0, nullptr, folder, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// The next number of the arguments, past the blanks around it.
UINT_PTR TakeNumber(const char** arguments) {
    const char* at = *arguments;
    while (*at == ' ') ++at;
    UINT_PTR value = 0;
    while (*at >= '0' && *at <= '9') value = value * 10 + static_cast<UINT_PTR>(*at++ - '0');
    while (*at == ' ') ++at;
    *arguments = at;
    return value;
}

// Step 2: waits for the uninstaller (the process behind parentValue) to
// end and deletes its file, when that has the copy's own bytes, and its
// folder when that is then empty. The copy's exit code.
int RemoveOriginal(UINT_PTR parentValue, const char* original, const char* self) {
    KernelHandle parent(reinterpret_cast<HANDLE>(parentValue));
    if (!parentValue || WaitForSingleObject(parent.get(), PARENT_WAIT_MS) != WAIT_OBJECT_0) return 1;
    if (!original[0] || !SameContents(original, self)) return 1;
    SetFileAttributesA(original, FILE_ATTRIBUTE_NORMAL);
    for (int round = 0; round < DELETE_ROUNDS && !DeleteFileA(original) && !PathMissing(original); ++round)
        Sleep(DELETE_PAUSE_MS);
    char folder[PATH_CAPACITY];
    CopyBounded(folder, original, PATH_CAPACITY);
    StripLastComponent(folder);
    RemoveDirectoryA(folder);  // only when nothing else is left in it
    return PathMissing(original) ? 0 : 1;
}

// Whether the handle is open on the file at path (the same volume and
// file id): /X renames no other file than the copy's own.
bool IsHandleOf(HANDLE handle, const char* path) {
    BY_HANDLE_FILE_INFORMATION held, own;
    // Attributes only: this open takes no part in sharing.
    KernelHandle file(CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    return handle && file.valid() && GetFileInformationByHandle(handle, &held) &&
           GetFileInformationByHandle(file.get(), &own) && held.dwVolumeSerialNumber == own.dwVolumeSerialNumber &&
           held.nFileIndexHigh == own.nFileIndexHigh && held.nFileIndexLow == own.nFileIndexLow;
}

// Step 3, the copy's own file and folder: the file is moved out of its
// folder into the one above, under the folder's name with ".tmp", through
// the handle it is held by (delete-on-close: the system deletes it as the
// copy ends), and the folder, empty then, is removed now. Only what cannot
// go so is left to the next restart (MoveFileEx, which needs the rights to
// ask for it): a deletion asked for at the next restart marks the system
// as waiting for one, so none is asked for what is gone anyway. A program
// started with /X that holds no handle on its own file is no copy the
// uninstaller made (FinishSelfRemoval checks that first).
void LeaveOwnFolder(const char* self, HANDLE held) {
    char folder[PATH_CAPACITY];
    CopyBounded(folder, self, PATH_CAPACITY);
    StripLastComponent(folder);
    char above[PATH_CAPACITY];
    CopyBounded(above, folder, PATH_CAPACITY);
    StripLastComponent(above);
    // Windows removes no folder that is a process's working folder.
    SetCurrentDirectoryA(above);
    char moved[PATH_CAPACITY];
    CopyBounded(moved, folder, PATH_CAPACITY);
    if (AppendBounded(moved, ".tmp", PATH_CAPACITY) != APPEND_OK || !RenameThrough(held, moved, FALSE))
        MoveFileExA(self, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    if (!RemoveDirectoryA(folder)) MoveFileExA(folder, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace

bool StartSelfRemoval(const char* ownPath, HANDLE own) {
    HeapBlock image;
    DWORD size = 0;
    char folder[PATH_CAPACITY];
    if (!own || own == INVALID_HANDLE_VALUE || !ReadWholeThrough(own, &size, &image) || !MakeCopyFolder(folder))
        return false;
    char copy[PATH_CAPACITY];
    CopyBounded(copy, folder, PATH_CAPACITY);
    AppendPathPart(copy, COPY_NAME, PATH_CAPACITY);
    if (WriteNewFile(copy, image.bytes, size) && StartCopy(copy, folder, ownPath, image.bytes, size)) return true;
    // No copy runs: its file went with the handle, or goes now.
    DeleteFileA(copy);
    RemoveDirectoryA(folder);
    return false;
}

int FinishSelfRemoval(const char* arguments) {
    const UINT_PTR parentValue = TakeNumber(&arguments);
    const UINT_PTR heldValue = TakeNumber(&arguments);
    char original[PATH_CAPACITY];
    CopyBounded(original, arguments, PATH_CAPACITY);
    char self[PATH_CAPACITY];
    const DWORD length = GetModuleFileNameA(nullptr, self, PATH_CAPACITY);
    if (length == 0 || length >= PATH_CAPACITY) return 1;
    // Nothing is touched before the handle it holds is proven to be its own
    // file's: only a copy the uninstaller made and started holds one.
    const HANDLE held = reinterpret_cast<HANDLE>(heldValue);
    if (!IsHandleOf(held, self)) return 1;
    const int result = RemoveOriginal(parentValue, original, self);
    LeaveOwnFolder(self, held);
    return result;
}
