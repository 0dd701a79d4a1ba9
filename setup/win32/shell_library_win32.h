// The few shell32 functions the programs call, taken from shell32 on first
// use, and the owner of the item lists it allocates. shell32 is no static
// import: as one, the loader would look for its own imports (shlwapi,
// shcore) beside the program before the program could restrict where
// libraries come from (process_start_win32.h). Each answers as its shell32
// function does, and as a failure of it when shell32 cannot be loaded.
#pragma once
#include <windows.h>
#include <shlobj.h>

#include "setup/win32/owners_win32.h"

HRESULT ShellGetMalloc(IMalloc** allocator);
HRESULT ShellGetDesktopFolder(IShellFolder** folder);
LPITEMIDLIST ShellBrowseForFolder(BROWSEINFOA* browse);
BOOL ShellGetPathFromIdList(LPCITEMIDLIST items, char* path);
HRESULT ShellGetSpecialFolderLocation(int csidl, LPITEMIDLIST* items);

// An item identifier list the shell allocated; freed with the shell's
// allocator.
class ItemList {
public:
    ItemList() = default;
    explicit ItemList(LPITEMIDLIST items) : items_(items) {}
    ~ItemList() {
        if (!items_) return;
        ComRef<IMalloc> allocator;
        if (ShellGetMalloc(allocator.out()) == S_OK && allocator) allocator->Free(items_);
    }
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
    LPITEMIDLIST* out() { return &items_; }
    LPITEMIDLIST get() const { return items_; }

private:
    LPITEMIDLIST items_ = nullptr;
};
