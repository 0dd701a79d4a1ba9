// Paths of the shortcuts the install run creates: the Start-menu group
// folder, the link files, working directories, the uninstaller's path and
// the Quick Launch folder.
// The Win32 program creates the links themselves over COM.
#pragma once
#include <cstdint>

inline constexpr char LINK_EXTENSION[] = ".lnk";
inline constexpr char UNINSTALL_LINK_NAME[] = "Uninstall";

// workingDirectory (512 bytes) := the target's folder (StripLastComponent).
void BuildWorkingDirectory(const char* target, char* out, uint32_t capacity);
// folder (260 bytes) := programsFolder "\" groupName, without trailing
// separator; empty when programsFolder is empty.
void BuildGroupFolder(const char* programsFolder, const char* groupName, char* out, uint32_t capacity);
// CreateGroupShortcut's link path: folder (ending in a separator) + name +
// ".lnk" (512 bytes).
void BuildGroupLinkPath(const char* folder, const char* name, char* out, uint32_t capacity);
// Desktop and Quick Launch: folder + "\" + name + ".lnk" (512 bytes);
// empty when folder is empty (nothing is made then).
void BuildFolderLinkPath(const char* folder, const char* name, char* out, uint32_t capacity);
// The uninstaller beside the main program: its folder + "\UnInst.exe".
void BuildUninstallerTarget(const char* mainProgram, char* out, uint32_t capacity);

// Below the user's application-data folder (CSIDL_APPDATA).
inline constexpr char QUICK_LAUNCH_SUFFIX[] = "\\Microsoft\\Internet Explorer\\Quick Launch";

// out := the Quick Launch path under appDataPath; empty when appDataPath is.
void BuildQuickLaunchPath(const char* appDataPath, char* out, uint32_t capacity);
