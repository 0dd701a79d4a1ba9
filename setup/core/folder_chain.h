// Folder creation with missing parents, over a small interface so that the
// rule runs without the Win32 platform. The Win32 programs plug in
// CreateDirectoryA / GetLastError (setup/win32/paths_win32.h).
#pragma once
#include <cstdint>

// Results of CreateDirectoryChain.
enum DirChainResult : int {
    DIRCHAIN_OK = 0,              // the folder was created
    DIRCHAIN_PARENT_MISSING = 1,  // internal: first attempt lacked the parent; never returned
    DIRCHAIN_FAILED = 2,          // could not be created (also: exists already), or the
                                  // parent chain reached a path shorter than 4 characters
    DIRCHAIN_LAST_FAILED = 3,     // parents made, the folder itself then failed
};

// Creates one folder. Must return DIRCHAIN_OK on success,
// DIRCHAIN_PARENT_MISSING when the parent folder does not exist
// (ERROR_PATH_NOT_FOUND) and DIRCHAIN_FAILED for every other failure
// (ERROR_ALREADY_EXISTS included).
typedef DirChainResult (*MakeFolderFn)(void* context, const char* path);

// Creates the folder at path together with its missing parents.
DirChainResult CreateDirectoryChain(const char* path, MakeFolderFn makeFolder, void* context);
