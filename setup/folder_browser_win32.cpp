#include "setup/folder_browser_win32.h"

#include <windows.h>
#include <shlobj.h>

#include "setup/win32/owners_win32.h"
#include "setup/win32/shell_library_win32.h"
#include "setup/win32/wide_text_win32.h"
#include "text/strings.h"

namespace {

// The shell's parse of a path into an item list; nothing when it fails.
void ParsePath(IShellFolder* desktop, HWND owner, const char* path, ItemList* items) {
    wchar_t wide[PATH_CAPACITY];
    wide[0] = 0;
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide, PATH_CAPACITY);
    // A conversion that runs out of room may leave no terminator.
    wide[PATH_CAPACITY - 1] = 0;
    if (FAILED(desktop->ParseDisplayName(owner, nullptr, wide, nullptr, items->out(), nullptr)))
        *items->out() = nullptr;
}

}  // namespace

// Rewrites path in place, so its buffer must hold PATH_CAPACITY characters; on failure it stays
// unchanged.
void MakeFullPath(char* path) {
    char full[PATH_CAPACITY];
    char* filePart = nullptr;
    DWORD n = GetFullPathNameA(path, PATH_CAPACITY, full, &filePart);
    // A result that does not fit is a length, not a path.
    if (n != 0 && n < PATH_CAPACITY) CopyBounded(path, full, PATH_CAPACITY);
}

int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM data) {
    // FALSE says that data is an item list, not path text.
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

    ComRef<IShellFolder> desktop;
    ItemList start;
    if (path[0] && ShellGetDesktopFolder(desktop.out()) == S_OK && desktop) {
        MakeFullPath(path);
        ParsePath(desktop.get(), dialog, path, &start);
        if (!start.get()) {
            // A folder that does not exist yet: start at its parent.
            StripLastComponent(path);
            // Only one level up is tried: for 'C:\A\B' with 'C:\A' missing too, the dialog opens
            // at its default.
            ParsePath(desktop.get(), dialog, path, &start);
        }
        if (start.get()) {
            browse.lpfn = BrowseCallback;
            // The callback reads this list while the dialog runs, so start is declared outside the
            // block.
            browse.lParam = reinterpret_cast<LPARAM>(start.get());
        }
    }

    ItemList chosen(ShellBrowseForFolder(&browse));
    if (!chosen.get()) return;
    char folder[PATH_CAPACITY];
    folder[0] = 0;
    if (ShellGetPathFromIdList(chosen.get(), folder) && folder[0]) SetDlgItemTextA(dialog, editId, folder);
}
