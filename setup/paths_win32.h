// Path operations that ask the system: existence, folder chains and the
// shell's special folders (Quick Launch among them).
#pragma once
#include <cstdint>

#include "setup/folders.h"

// CSIDL values of the shell folders the setup uses.
constexpr int SETUP_CSIDL_DESKTOP = 0x0000;
constexpr int SETUP_CSIDL_PROGRAMS = 0x0002;
constexpr int SETUP_CSIDL_COMMON_PROGRAMS = 0x0017;
constexpr int SETUP_CSIDL_APPDATA = 0x001A;

// Nonzero (all bits set) when nothing exists at the path; files and folders
// both count as present, any failure as missing.
int PathMissing(const char* path);
// Creates the folder and, when needed, its missing parents, with
// CreateDirectoryA; one of the DIRCHAIN_ results.
int CreateDirectoryChain(const char* path);
// The file-system path of a shell folder, or empty; out holds 260 bytes.
void GetSpecialFolderPath(int csidl, char* out);
// The user's Quick Launch folder (below the application-data folder), or
// empty when that folder has no path.
void GetQuickLaunchPath(char* out, uint32_t capacity);
// 1 when the Quick Launch folder exists, else 0.
int QuickLaunchExists();
