// The install run's rules on plain data: which entries of the archive are
// installed (edition folder, language suffix, INF files), where they go,
// which one is the main program, and the texts the run records.
#pragma once
#include <cstdint>

#include "setup/language.h"
#include "setup/strings.h"

struct SetupState;
struct StringTable;

// The run's working record; one per RunInstallation, zero-filled.
struct InstallJob {
    void* dialog;                     // HWND of the setup dialog
    char editionCode[4];              // edition folder, e.g. "xp", terminated
    char destination[PATH_CAPACITY];  // as the user left it in the edit box
    char mainProgram[PATH_CAPACITY];  // full path once met; empty until then
};

// editionCode := the item data's four bytes (low byte first); the last byte
// is forced to a terminator.
void SetEditionCode(InstallJob* job, EditionCode code);

// Answers whether the language list holds an item with this code whose
// check box is cleared (state image 1). A list without the code, or no list
// at all, answers 0. The Win32 program: GetDlgItem (dialog, 1010),
// FindLanguageItem, LVM_GETITEMSTATE with LVIS_STATEIMAGEMASK.
typedef int (*LanguageUncheckedFn)(void* context, LanguageCode code);

// Edition filter: for a name inside a folder, 1 when that folder equals the
// edition code (ignoring case) and *examined points behind the first
// backslash; a name without backslash passes whole. 0: skip.
int PassesEditionFilter(const InstallJob* job, const char* name, const char** examined);

// Language filter on the examined text: when its character at index
// length(languageBaseName) is "_", the code after it (up to the first ".",
// fewer than 5 characters) is looked up. 1 keeps the entry, 0 skips it.
int PassesLanguageFilter(const SetupState* state, const char* examined,
                         LanguageUncheckedFn isUnchecked, void* context);

// Name-part rules for a kept entry: 0 when it is an INF file (never
// installed), else 1; notes the main program in job->mainProgram (initial
// "K" and ".EXE" always; initial "k" and ".EXE" only while none is known).
// Names of 4 characters or fewer are neither.
int ApplyNamePartRules(InstallJob* job, const char* namePart, const char* targetPath);

// InstallCallback's decision for one entry: 1 with targetPath (260 bytes)
// = destination + name part when the entry is installed, 0 when it is
// skipped. Name parts Windows cannot hold as a file (empty, ".", "..",
// device names, trailing dots or blanks, forbidden characters) are
// skipped. The Win32 callback then deletes an existing file at targetPath,
// copies it into the name buffer and shows it in the status line; on 0 it
// empties the name.
int PlanInstallEntry(const SetupState* state, InstallJob* job, const char* name,
                     char* targetPath, LanguageUncheckedFn isUnchecked, void* context);

// ---- Registry texts
constexpr const char INSTALL_LOCATION_KEY[] = "Software\\Kelmora";  // HKCU; value named productId
constexpr const char UNINSTALL_KEY_PREFIX[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";   // HKLM
constexpr const char UNINSTALL_DISPLAY_NAME_VALUE[] = "DisplayName";
constexpr const char UNINSTALL_STRING_VALUE[] = "UninstallString";
constexpr const char UNINSTALL_DISPLAY_VERSION_VALUE[] = "DisplayVersion";
constexpr const char UNINSTALL_DISPLAY_ICON_VALUE[] = "DisplayIcon";
constexpr const char UNINSTALL_LOCATION_VALUE[] = "InstallLocation";
constexpr const char UNINSTALLER_NAME[] = "UnInst.exe";

// keyPath (512 bytes) := the uninstall prefix + groupName. Returns 0, and
// leaves keyPath empty, when groupName is empty: the path would name the
// Uninstall key itself, and nothing may be written there.
int BuildUninstallKeyPath(const char* groupName, char* keyPath, uint32_t capacity);
// out (512 bytes) := destination + "\UnInst.exe" in double quotes: unquoted,
// Windows would try "C:\Program.exe" first for a path with blanks.
void BuildUninstallString(const char* destination, char* out, uint32_t capacity);

// RunInstallation's result for a group name that would lead outside its
// folders (CheckGroupName): such a setup installs nothing.
constexpr int INSTALL_BAD_GROUP = -102;

// The success text: groupName followed directly by text 3000 of the table,
// in a 260-byte buffer. Returns 1 when there is room for it (group name
// shorter than 250 characters), 0 when no message is to be shown.
int BuildSuccessMessage(const StringTable* table, const char* groupName, char* out);
