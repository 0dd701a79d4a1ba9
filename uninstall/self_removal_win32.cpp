#include "uninstall/self_removal_win32.h"

#include <windows.h>
#include <ntsecapi.h>
#include <sddl.h>

#include "setup/win32/file_handles_win32.h"
#include "setup/win32/owners_win32.h"
#include "setup/win32/paths_win32.h"
#include "text/strings.h"
#include "uninstall/removal_win32.h"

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

// The copy's file name in its folder.
constexpr char COPY_NAME[] = "UnInst.exe";
// Folder names tried before the temporary folder is taken to refuse.
constexpr int FOLDER_TRIES = 16;

// Where the copy's folder goes (base holds 260 bytes): the system's
// temporary folder when elevated, else the user's own. False when the
// system gives none.
bool CopyFolderBase(char* base) {
    DWORD length = 0;
    if (RunsElevated()) {
        if ((length = GetWindowsDirectoryA(base, PATH_CAPACITY)) == 0 || length >= PATH_CAPACITY) return false;
        return AppendPathPart(base, "Temp", PATH_CAPACITY) == APPEND_OK;
    }
    return (length = GetTempPathA(PATH_CAPACITY, base)) > 0 && length < PATH_CAPACITY;
}

// The copy folder's name: a prefix and 16 hexadecimal digits.
constexpr char COPY_FOLDER_PREFIX[] = "UnInst-";
constexpr int COPY_FOLDER_DIGITS = 16;

// A new folder for the copy, with a random name (folder holds 260 bytes),
// below CopyFolderBase: when elevated with access for the system and
// administrators only; the user's own temporary folder is the user's
// alone. A name that is taken (by chance, or by someone who guessed it) is
// passed over: the folder is always one this run created.
bool MakeCopyFolder(char* folder) {
    char base[PATH_CAPACITY];
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
    if (!CopyFolderBase(base)) return false;
    if (RunsElevated())
        ConvertStringSecurityDescriptorToSecurityDescriptorA(ADMINISTRATORS_ONLY_ACCESS, SDDL_REVISION_1,
                                                             &security.lpSecurityDescriptor, nullptr);
    bool made = false;
    for (int attempt = 0; attempt < FOLDER_TRIES && !made; ++attempt) {
        uint32_t random[2] = {};
        if (!RtlGenRandom(random, sizeof random)) break;
        char name[32];
        wsprintfA(name, "%s%08lX%08lX", COPY_FOLDER_PREFIX, static_cast<unsigned long>(random[0]),
                  static_cast<unsigned long>(random[1]));
        CopyBounded(folder, base, PATH_CAPACITY);
        made = AppendPathPart(folder, name, PATH_CAPACITY) == APPEND_OK && CreateDirectoryA(folder, &security);
    }
    LocalFree(security.lpSecurityDescriptor);
    return made;
}

// Whether the program at self lies where MakeCopyFolder puts a copy: in a
// folder of that name's form right below CopyFolderBase.
bool InCopyFolder(const char* self) {
    char folder[PATH_CAPACITY], base[PATH_CAPACITY];
    CopyBounded(folder, self, PATH_CAPACITY);
    StripLastComponent(folder);
    const char* name = folder + NamePartOffset(folder);
    const uint32_t prefix = sizeof COPY_FOLDER_PREFIX - 1;
    if (TextLength(name) != prefix + COPY_FOLDER_DIGITS) return false;
    for (uint32_t i = 0; name[i]; ++i) {
        const char c = UpperAscii(name[i]);
        if (i < prefix ? c != UpperAscii(COPY_FOLDER_PREFIX[i]) : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    StripLastComponent(folder);
    return CopyFolderBase(base) && SameFolder(folder, base);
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
bool StartCopy(const char* copy, const char* folder, const char* ownPath, HANDLE own, HANDLE productFolder,
               const BYTE* image, DWORD size) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    // Held without write or delete sharing until the copy runs, and then by
    // the copy, which inherits it: no one can change or replace the copy
    // meanwhile. Its bytes are read back through it, so that nothing can
    // have changed them since they were written either. Closed here once
    // the copy runs, the copy's inherited handle is the last one, and with
    // it the file goes.
    KernelHandle held(CreateFileA(copy, GENERIC_READ | DELETE, FILE_SHARE_READ, &inheritable, OPEN_EXISTING,
                                  FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    HANDLE parent = nullptr, original = nullptr;
    const HANDLE self = GetCurrentProcess();
    if (!held.valid() || !HoldsBytes(held.get(), image, size) ||
        !DuplicateHandle(self, self, self, &parent, SYNCHRONIZE, TRUE, 0))
        return false;
    KernelHandle parentHandle(parent);
    if (!DuplicateHandle(self, own, self, &original, 0, TRUE, DUPLICATE_SAME_ACCESS)) return false;
    KernelHandle originalHandle(original);
    char commandLine[2 * PATH_CAPACITY + 64];
    wsprintfA(commandLine, "\"%s\" /X %lu %lu %lu %lu %s", copy,
              static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(parent)),
              static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(held.get())),
              static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(productFolder)),
              static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(original)), ownPath);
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

// The volume and file id of the open file (NTFS's ids carry a sequence
// number: a new file never takes a deleted one's); false when the system
// does not say.
struct FileIdentity {
    DWORD volume, high, low;
};
bool IdentityOf(HANDLE file, FileIdentity* identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information)) return false;
    *identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
    return true;
}
bool SameIdentity(const FileIdentity& a, const FileIdentity& b) {
    return a.volume == b.volume && a.high == b.high && a.low == b.low;
}

// Step 2: waits for the uninstaller (the process behind parentValue) to
// end and deletes its file: opened by its name relative to the product
// folder's handle (folderValue, inherited: never through a path that a
// link could redirect), and only when that is the file the uninstaller
// opened at its start (originalValue, inherited, shared for reading only
// since then: the file the copy was made of). Then the folder through its
// handle when that is empty. The copy's exit code.
int RemoveOriginal(UINT_PTR parentValue, UINT_PTR folderValue, UINT_PTR originalValue, const char* original) {
    KernelHandle parent(reinterpret_cast<HANDLE>(parentValue));
    HANDLE folder = reinterpret_cast<HANDLE>(folderValue);
    const char* name = original + NamePartOffset(original);
    FileIdentity expected = {};
    bool known = false;
    {
        // Closed once its identity is known: it shares no deleting.
        KernelHandle held(reinterpret_cast<HANDLE>(originalValue));
        known = originalValue && IdentityOf(held.get(), &expected);
    }
    bool deleted = false;
    if (parentValue && folder && known && name[0] &&
        WaitForSingleObject(parent.get(), PARENT_WAIT_MS) == WAIT_OBJECT_0) {
        // The system may map the ended uninstaller's image a moment longer,
        // and a reader may hold the file.
        for (int round = 0; round < DELETE_ROUNDS && !deleted; ++round) {
            HANDLE file = OpenFileInFolder(folder, name);
            if (file != INVALID_HANDLE_VALUE) {
                FileIdentity found;
                if (!IdentityOf(file, &found) || !SameIdentity(found, expected)) {
                    CloseHandle(file);
                    break;
                }
                deleted = DeleteFileThrough(file) != FALSE;
            }
            if (!deleted) Sleep(DELETE_PAUSE_MS);
        }
    }
    if (folder) RemoveFolderIfEmpty(folder);
    return deleted ? 0 : 1;
}

// Whether the handle is open on the file at path (the same volume and
// file id): /X renames no other file than the copy's own.
bool IsHandleOf(HANDLE handle, const char* path) {
    // Attributes only: this open takes no part in sharing.
    KernelHandle file(CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    FileIdentity held, own;
    return handle && file.valid() && IdentityOf(handle, &held) && IdentityOf(file.get(), &own) &&
           SameIdentity(held, own);
}

// Renames the file to the full path through its handle (which needs
// DELETE access); over an existing file only with replace.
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

bool StartSelfRemoval(const char* ownPath, HANDLE own, HANDLE productFolder) {
    HeapBlock image;
    DWORD size = 0;
    char folder[PATH_CAPACITY];
    if (!own || own == INVALID_HANDLE_VALUE || !ReadWholeThrough(own, &size, &image) || !MakeCopyFolder(folder))
        return false;
    char copy[PATH_CAPACITY];
    CopyBounded(copy, folder, PATH_CAPACITY);
    AppendPathPart(copy, COPY_NAME, PATH_CAPACITY);
    if (WriteNewFile(copy, image.bytes, size) &&
        StartCopy(copy, folder, ownPath, own, productFolder, image.bytes, size))
        return true;
    // No copy runs: its file went with the handle, or goes now.
    DeleteFileA(copy);
    RemoveDirectoryA(folder);
    return false;
}

int FinishSelfRemoval(const char* arguments) {
    const UINT_PTR parentValue = TakeNumber(&arguments);
    const UINT_PTR heldValue = TakeNumber(&arguments);
    const UINT_PTR folderValue = TakeNumber(&arguments);
    const UINT_PTR originalValue = TakeNumber(&arguments);
    char original[PATH_CAPACITY];
    CopyBounded(original, arguments, PATH_CAPACITY);
    char self[PATH_CAPACITY];
    const DWORD length = GetModuleFileNameA(nullptr, self, PATH_CAPACITY);
    if (length == 0 || length >= PATH_CAPACITY) return 1;
    // Nothing is touched before the handle it holds is proven to be its own
    // file's: only a copy the uninstaller made and started holds one.
    const HANDLE held = reinterpret_cast<HANDLE>(heldValue);
    if (!IsHandleOf(held, self) || !InCopyFolder(self)) return 1;
    const int result = RemoveOriginal(parentValue, folderValue, originalValue, original);
    LeaveOwnFolder(self, held);
    return result;
}
