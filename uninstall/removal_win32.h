// Removing what the setup installed, as far as it belongs to the copy of
// the product in this folder.
#pragma once
#include <cstdint>

#include "setup/core/uninstall_data.h"

// Asks running copies of the product (top-level windows of its class) to
// close as a user would, with WM_CLOSE, so an unsaved document is offered
// for saving; waits a few seconds for them. True when there were any.
bool CloseRunningCopies(const char* windowClass);

// Deletes from folder what a killed setup run left (entry_files_win32.h),
// and each listed file (read-only ones too) that is one of its name's
// versions, by size and CRC-32: a changed file or another's of that name
// stays, and so do keep (the running uninstaller) and folders. A file of
// the setup's that a running program holds (it can be read, so it is known
// to be the setup's, but not deleted) goes when Windows restarts: its
// deletion is registered then, and *atRestart counts it. Returns how many
// listed files could not be opened, or not be registered (in use).
// Each file is opened relative to productFolder (OpenProductFolder), never
// by its path: a folder above that is swapped for a link meanwhile changes
// nothing. Without a productFolder nothing is removed and every listed file
// counts.
uint32_t RemoveInstalledFiles(const UninstallData* data, void* productFolder, const char* folder, const char* keep,
                              uint32_t* atRestart);

// The file name (no folder in it) in a held folder (the product folder, or
// a shell folder with links), opened relative to its handle (never through
// a path a link could redirect), without following a link itself, for
// reading, testing and deleting it: nobody may write or delete it
// meanwhile. INVALID_HANDLE_VALUE when it cannot be opened.
void* OpenFileInFolder(void* folder, const char* name);
// The product folder, where the system says its handle's folder is, when
// nothing is left in it; the handle is closed.
void RemoveFolderIfEmpty(void* productFolder);

// The folder, opened as it is now and held until CloseHandle, inheritable
// (for the uninstaller's copy): OpenFolder (file_handles_win32.h), and the
// log says why when that refuses. Null then.
void* OpenProductFolder(const char* folder);

// Whether the file at path is one of the listed name's versions (a file
// in use included, as far as it can be read).
bool IsInstalledVersion(const char* path, const char* listed);

// The Start-menu group's two links (in the all-users and the user's Programs
// folder, wherever the setup put them), the group folder once it is empty,
// the desktop link (on the all-users and the user's desktop) and the Quick
// Launch link: each link only when its target
// lies in folder. COM must be initialised.
void RemoveShortcuts(const char* groupName, const char* folder);

// The install-location value (and its key once empty) and the uninstall key,
// each only when it names folder.
void RemoveRegistryEntries(const UninstallData* data, const char* folder);

// True when folder holds anything besides keep.
bool FolderHoldsOthers(const char* folder, const char* keep);
