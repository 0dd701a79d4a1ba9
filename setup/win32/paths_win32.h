// Path operations that ask the system: existence, folder chains and the
// shell's special folders (Quick Launch among them).
#pragma once
#include <cstdint>

#include "setup/core/folder_chain.h"

// CSIDL values of the shell folders the setup uses.
constexpr int SETUP_CSIDL_DESKTOP = 0x0000;
constexpr int SETUP_CSIDL_PROGRAMS = 0x0002;
constexpr int SETUP_CSIDL_COMMON_PROGRAMS = 0x0017;
constexpr int SETUP_CSIDL_APPDATA = 0x001A;
constexpr int SETUP_CSIDL_COMMON_DESKTOPDIRECTORY = 0x0019;

// Access lists (in the system's SDDL form) of folders the programs create,
// each protected (nothing inherited from the parent) and passed on to what
// is inside. A destination folder outside the programs folders: full
// control for the system and administrators, read and execute
// (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE) for users.
inline constexpr char PROTECTED_FOLDER_ACCESS[] = "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
// The elevated uninstaller's copy: the system and administrators only.
inline constexpr char ADMINISTRATORS_ONLY_ACCESS[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// True when nothing exists at the path; files and folders both count as
// present, any failure as missing.
bool PathMissing(const char* path);
// Creates the folder and, when needed, its missing parents, with
// CreateDirectoryA (each with security, when given); one of the DIRCHAIN_
// results.
DirChainResult CreateDirectoryChain(const char* path, void* security = nullptr);
// True when the path, or a folder above it, exists as a junction or symbolic
// link (any reparse point): a folder a user may have made point anywhere.
bool LiesBehindLink(const char* path);
// True when the process runs with an elevated administrator token (what the
// manifest asks for); false without one, and where Windows knows no elevation.
bool RunsElevated();
// The desktop the setup's desktop shortcut goes to: the all-users one when
// elevated (an administrator who typed the password for another user's
// session should not get the icon in the own profile), else the user's;
// empty when that folder has no path.
void GetDesktopPath(char* out);
// The file-system path of a shell folder, or empty; out holds 260 bytes.
void GetSpecialFolderPath(int csidl, char* out);
// The user's Quick Launch folder (below the application-data folder), or
// empty when that folder has no path.
void GetQuickLaunchPath(char* out, uint32_t capacity);
// True when the Quick Launch folder exists.
bool QuickLaunchExists();
