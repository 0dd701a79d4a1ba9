// The few shell32 functions the programs call, taken from shell32 on first
// use. shell32 is no static import: as one, the loader would look for its
// own imports (shlwapi, shcore) beside the program before the program could
// restrict where libraries come from (setup/process_start_win32.h). Each
// answers as its shell32 function does, and as a failure of it when shell32
// cannot be loaded.
#pragma once
#include <windows.h>
#include <shlobj.h>

HRESULT ShellGetMalloc(IMalloc** allocator);
HRESULT ShellGetDesktopFolder(IShellFolder** folder);
LPITEMIDLIST ShellBrowseForFolder(BROWSEINFOA* browse);
BOOL ShellGetPathFromIdList(LPCITEMIDLIST items, char* path);
HRESULT ShellGetSpecialFolderLocation(int csidl, LPITEMIDLIST* items);
