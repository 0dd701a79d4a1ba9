#include <windows.h>
#include <shlobj.h>

#include "setup/dialog_win32.h"
#include "setup/strings.h"

namespace {

// The shell's parse of a path into an item list, or null.
LPITEMIDLIST ParsePath(IShellFolder* desktop, HWND owner, const char* path) {
    wchar_t wide[PATH_CAPACITY];
    wide[0] = 0;
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide, PATH_CAPACITY);
    wide[PATH_CAPACITY - 1] = 0;
    LPITEMIDLIST items = nullptr;
    if (FAILED(desktop->ParseDisplayName(owner, nullptr, wide, nullptr, &items, nullptr))) return nullptr;
    return items;
}

}  // namespace

void MakeFullPath(char* path) {
    char full[PATH_CAPACITY];
    char* filePart = nullptr;
    DWORD n = GetFullPathNameA(path, PATH_CAPACITY, full, &filePart);
    // A result that does not fit is a length, not a path.
    if (n != 0 && n < PATH_CAPACITY) CopyBounded(path, full, PATH_CAPACITY);
}

int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED) SendMessageA(browser, BFFM_SETSELECTIONA, FALSE, data);
    return 0;
}

void BrowseForDestination(HWND dialog, int editId) {
    char path[PATH_CAPACITY];
    path[0] = 0;
    GetDlgItemTextA(dialog, editId, path, PATH_CAPACITY);

    BROWSEINFOA browse = {};
    browse.hwndOwner = dialog;
    browse.ulFlags = BIF_RETURNONLYFSDIRS;

    IMalloc* allocator = nullptr;
    IShellFolder* desktop = nullptr;
    LPITEMIDLIST start = nullptr;
    if (path[0] && SHGetMalloc(&allocator) == S_OK && allocator &&
        SHGetDesktopFolder(&desktop) == S_OK && desktop) {
        MakeFullPath(path);
        start = ParsePath(desktop, dialog, path);
        if (!start) {
            // A folder that does not exist yet: start at its parent.
            StripLastComponent(path);
            start = ParsePath(desktop, dialog, path);
        }
        if (start) {
            browse.lpfn = BrowseCallback;
            browse.lParam = reinterpret_cast<LPARAM>(start);
        }
    }

    LPITEMIDLIST chosen = SHBrowseForFolderA(&browse);
    if (chosen) {
        char folder[PATH_CAPACITY];
        folder[0] = 0;
        if (SHGetPathFromIDListA(chosen, folder) && folder[0]) SetDlgItemTextA(dialog, editId, folder);
        IMalloc* shellAllocator = nullptr;
        if (SHGetMalloc(&shellAllocator) == S_OK && shellAllocator) {
            shellAllocator->Free(chosen);
            shellAllocator->Release();
        }
    }
    if (start && allocator) allocator->Free(start);
    if (desktop) desktop->Release();
    if (allocator) allocator->Release();
}
