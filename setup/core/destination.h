// The default destination folder and the installed-language check, over a
// small interface to the registry, the environment and the file system.
// The Win32 program supplies the real calls; tests supply fakes.
#pragma once
#include <cstdint>

#include "setup/core/packed_codes.h"

struct SetupState;

// Every reader writes a terminated text into out (capacity bytes) and
// returns true on success; on failure out may be anything, the caller
// empties it. Any member may be null (the source is then absent).
struct DestinationSystem {
    // HKEY_LOCAL_MACHINE keyPath (the product's uninstall key), value
    // "InstallLocation", as the setup wrote it.
    bool (*readUninstallLocation)(void* context, const char* keyPath, char* out, uint32_t capacity);
    // HKEY_CURRENT_USER "Software\Kelmora", value valueName (RegQueryValueExA,
    // type not checked; the text must come back terminated within capacity).
    bool (*readInstallLocation)(void* context, const char* valueName, char* out, uint32_t capacity);
    // ReadProgramFilesDir: HKEY_LOCAL_MACHINE
    // "Software\Microsoft\Windows\CurrentVersion", value "ProgramFilesDir".
    bool (*readProgramFilesDir)(void* context, char* out, uint32_t capacity);
    // GetEnvironmentVariableA; a value that does not fit counts as absent.
    bool (*readEnvironment)(void* context, const char* name, char* out, uint32_t capacity);
    // GetWindowsDirectoryA.
    bool (*readWindowsDirectory)(void* context, char* out, uint32_t capacity);
    // PathMissing: true when nothing exists at path.
    bool (*pathMissing)(void* context, const char* path);
    void* context;
};

inline constexpr char PROGRAM_FILES_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion";
inline constexpr char PROGRAM_FILES_VALUE[] = "ProgramFilesDir";
inline constexpr char PROGRAM_FILES_VARIABLE[] = "ProgramFiles";
inline constexpr char GERMAN_PROGRAMS_FOLDER[] = "Programme";
inline constexpr char ENGLISH_PROGRAMS_FOLDER[] = "Program Files";

// True when path names a folder from the top: a drive letter, a colon and a
// separator ("C:\Programs"), or a network share with both its names
// ("\\server\share"). A relative path ("Programs"), one relative to a
// drive's current folder ("C:Programs") or to the current drive
// ("\Programs") would depend on the setup's working folder: false.
bool IsAbsolutePath(const char* path);

// The default destination into out (capacity bytes; 260 in the program):
// the previous location exactly as stored, taken from the uninstall entry
// of HKEY_LOCAL_MACHINE, which only an administrator can change, before the
// per-user value any program of the user can, and from either only when it
// is an absolute path (IsAbsolutePath); else the programs folder
// (registry, then %ProgramFiles%, then the Windows folder's parent +
// "Programme" or "Program Files") + "\" + groupName (only a group that
// CheckGroupName accepts); else empty. FindDefaultDestination says where it
// found it.
enum DestinationSource : uint8_t {
    DESTINATION_NONE,              // nowhere: the destination is empty
    DESTINATION_UNINSTALL_ENTRY,   // the previous installation's, from the uninstall entry
    DESTINATION_INSTALL_LOCATION,  // the previous installation's, from the per-user value
    DESTINATION_PROGRAMS_FOLDER,   // the programs folder and the group name
};
DestinationSource FindDefaultDestination(const SetupState* state, const DestinationSystem* system, char* out,
                                         uint32_t capacity);
void GetDefaultDestination(const SetupState* state, const DestinationSystem* system, char* out, uint32_t capacity);

// out := destination "\" languageBaseName "_" code ".LNG".
void BuildLanguageFilePath(const SetupState* state, const char* destination, const char* code, char* out,
                           uint32_t capacity);

// The language list as MarkInstalledLanguages sees it (control 1010).
struct LanguageListAccess {
    int (*count)(void* context);                       // LVM_GETITEMCOUNT
    LanguageCode (*codeAt)(void* context, int index);  // GetLanguageCode
    void (*uncheck)(void* context, int index);         // state image 1
    void* context;
};

// For every item except US and DE: unchecks it when its language file is
// missing in destination. Present files leave the item as it is.
void MarkInstalledLanguages(const SetupState* state, const DestinationSystem* system, const LanguageListAccess* list,
                            const char* destination);
