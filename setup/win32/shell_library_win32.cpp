#include "setup/win32/shell_library_win32.h"

#include "setup/win32/system_functions_win32.h"

namespace {

// shell32 from the system folder, by its full path; loaded once (two
// threads that race here load it twice, which only counts a reference more).
HMODULE Shell32() {
    static HMODULE module;
    if (!module) {
        char path[MAX_PATH + 16];
        const UINT length = GetSystemDirectoryA(path, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return nullptr;
        lstrcatA(path, "\\shell32.dll");
        module = LoadLibraryA(path);
    }
    return module;
}

template <typename Function>
Function ShellFunction(const char* name) {
    return FunctionFrom<Function>(Shell32(), name);
}

}  // namespace

HRESULT ShellGetMalloc(IMalloc** allocator) {
    const auto function = ShellFunction<HRESULT(WINAPI*)(IMalloc**)>("SHGetMalloc");
    return function ? function(allocator) : E_FAIL;
}

HRESULT ShellGetDesktopFolder(IShellFolder** folder) {
    const auto function = ShellFunction<HRESULT(WINAPI*)(IShellFolder**)>("SHGetDesktopFolder");
    return function ? function(folder) : E_FAIL;
}

LPITEMIDLIST ShellBrowseForFolder(BROWSEINFOA* browse) {
    const auto function = ShellFunction<LPITEMIDLIST(WINAPI*)(BROWSEINFOA*)>("SHBrowseForFolderA");
    return function ? function(browse) : nullptr;
}

BOOL ShellGetPathFromIdList(LPCITEMIDLIST items, char* path) {
    const auto function = ShellFunction<BOOL(WINAPI*)(LPCITEMIDLIST, char*)>("SHGetPathFromIDListA");
    return function ? function(items, path) : FALSE;
}

HRESULT ShellGetSpecialFolderLocation(int csidl, LPITEMIDLIST* items) {
    const auto function = ShellFunction<HRESULT(WINAPI*)(HWND, int, LPITEMIDLIST*)>("SHGetSpecialFolderLocation");
    return function ? function(nullptr, csidl, items) : E_FAIL;
}
