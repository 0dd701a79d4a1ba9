#include "uninstall/self_removal_win32.h"

#include <windows.h>

#include "setup/paths_win32.h"
#include "setup/strings.h"

namespace {

// How long the copy waits for the uninstaller to end, and then for its file
// to become deletable.
constexpr DWORD PARENT_WAIT_MS = 60 * 1000;
constexpr int DELETE_ROUNDS = 50;
constexpr DWORD DELETE_PAUSE_MS = 100;
// Uninstallers are small; a larger file at the path is not ours.
constexpr DWORD MAX_COMPARED = 16u << 20;

struct Handle {
    HANDLE handle;
    explicit Handle(HANDLE h) : handle(h) {}
    ~Handle() {
        if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

struct HeapBlock {
    BYTE* bytes = nullptr;
    HeapBlock() = default;
    ~HeapBlock() {
        if (bytes) HeapFree(GetProcessHeap(), 0, bytes);
    }
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;
};

// The whole file into block (size bytes); 0 when it cannot be read whole.
int ReadWhole(const char* path, DWORD* size, HeapBlock* block) {
    Handle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                            nullptr));
    if (file.handle == INVALID_HANDLE_VALUE) return 0;
    *size = GetFileSize(file.handle, nullptr);
    if (*size == INVALID_FILE_SIZE || *size > MAX_COMPARED) return 0;
    block->bytes = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, *size ? *size : 1));
    DWORD got = 0;
    return block->bytes && ReadFile(file.handle, block->bytes, *size, &got, nullptr) && got == *size;
}

int SameContents(const char* a, const char* b) {
    HeapBlock first, second;
    DWORD firstSize = 0, secondSize = 0;
    if (!ReadWhole(a, &firstSize, &first) || !ReadWhole(b, &secondSize, &second) || firstSize != secondSize)
        return 0;
    for (DWORD i = 0; i < firstSize; ++i)
        if (first.bytes[i] != second.bytes[i]) return 0;
    return 1;
}

}  // namespace

int StartSelfRemoval(const char* ownPath) {
    char temporary[PATH_CAPACITY];
    char copy[PATH_CAPACITY];
    const DWORD length = GetTempPathA(PATH_CAPACITY, temporary);
    if (length == 0 || length >= PATH_CAPACITY || !GetTempFileNameA(temporary, "uni", 0, copy)) return 0;
    if (!CopyFileA(ownPath, copy, FALSE)) {
        DeleteFileA(copy);
        return 0;
    }
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    // Closed here once the copy runs: the copy's inherited handle is then the
    // last one, and with it the file goes. Without a copy it goes right away.
    Handle deleteOnClose(CreateFileA(copy, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, &inheritable,
                                     OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    HANDLE parent = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &parent, SYNCHRONIZE, TRUE,
                         0)) {
        if (deleteOnClose.handle == INVALID_HANDLE_VALUE) DeleteFileA(copy);
        return 0;
    }
    Handle parentHandle(parent);
    char commandLine[2 * PATH_CAPACITY + 32];
    wsprintfA(commandLine, "\"%s\" /X %lu %s", copy, static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(parent)),
              ownPath);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(copy, commandLine, nullptr, nullptr, TRUE, 0, nullptr, temporary, &startup, &process)) {
        if (deleteOnClose.handle == INVALID_HANDLE_VALUE) DeleteFileA(copy);
        return 0;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 1;
}

int FinishSelfRemoval(const char* arguments) {
    while (*arguments == ' ') ++arguments;
    UINT_PTR value = 0;
    while (*arguments >= '0' && *arguments <= '9') value = value * 10 + static_cast<UINT_PTR>(*arguments++ - '0');
    while (*arguments == ' ') ++arguments;
    char original[PATH_CAPACITY];
    CopyBounded(original, arguments, PATH_CAPACITY);
    char self[PATH_CAPACITY];
    const DWORD length = GetModuleFileNameA(nullptr, self, PATH_CAPACITY);
    if (length == 0 || length >= PATH_CAPACITY) return 1;
    Handle parent(reinterpret_cast<HANDLE>(value));
    if (!value || WaitForSingleObject(parent.handle, PARENT_WAIT_MS) != WAIT_OBJECT_0) return 1;
    if (!original[0] || !SameContents(original, self)) return 1;
    // The last resort, asked for before anything can go wrong below.
    MoveFileExA(self, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    SetFileAttributesA(original, FILE_ATTRIBUTE_NORMAL);
    for (int round = 0; round < DELETE_ROUNDS && !DeleteFileA(original) && !PathMissing(original); ++round)
        Sleep(DELETE_PAUSE_MS);
    char folder[PATH_CAPACITY];
    CopyBounded(folder, original, PATH_CAPACITY);
    StripLastComponent(folder);
    RemoveDirectoryA(folder);  // only when nothing else is left in it
    return PathMissing(original) ? 0 : 1;
}
