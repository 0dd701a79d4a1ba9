// The install run's rules on plain data: which entries of the archive are
// installed (edition folder, language suffix, INF files), where they go,
// which one is the main program, and the texts the run records.
#pragma once
#include <cstdint>

#include "engine/extract.h"
#include "setup/core/packed_codes.h"
#include "text/strings.h"

struct SetupState;
struct StringTable;

// ---- Outcomes of a run: the setup's own reasons to end one, beside the
// engine's results, and what the user is shown for each.
enum InstallFailure : int {
    INSTALL_NO_FAILURE = 0,
    INSTALL_NAME_TOO_LONG = -100,  // an entry's path would not fit (PLAN_TOO_LONG)
    INSTALL_PLACE_FAILED = -101,   // a complete entry could not replace the old file
    INSTALL_BAD_GROUP = -102,      // the group name would lead outside its folders
    // The destination is no absolute path (IsAbsolutePath, destination.h): it
    // would be taken relative to the setup's working folder.
    INSTALL_RELATIVE_DESTINATION = -103,
    // The destination folder, or one above it, is a junction or symbolic link
    // (any reparse point): a folder a user may have made point anywhere.
    INSTALL_DESTINATION_LINK = -104,
    // The files do not fit in the free space of the destination's volume:
    // nothing was written.
    INSTALL_NO_ROOM = -105,
    // A running copy of the product stayed and the user chose Cancel: nothing
    // was written, and no message follows.
    INSTALL_CANCELLED = -106,
    // The destination box is empty (or the dialog has no edition box): OK
    // cannot run, and no message follows.
    INSTALL_NO_DESTINATION = -107,
};

// What ended a run, with the system's error code for it (0 when not known).
// A failure of the setup's own leaves engine at EXTRACT_OK; the setup also
// ends a run with an engine code where the engine's meaning fits (no memory,
// an entry that is not whole). Both at zero: the run succeeded.
struct InstallOutcome {
    ExtractResult engine;
    InstallFailure own;
    uint32_t systemError;
};
inline bool RunFailed(const InstallOutcome& outcome) {
    return outcome.engine != EXTRACT_OK || outcome.own != INSTALL_NO_FAILURE;
}

// The run's working record; one per RunInstallation, zero-filled. What the
// user chose is read into it on the dialog's thread when OK is pressed: the
// run's own thread works from this snapshot and never asks a window.
struct InstallJob {
    void* dialog;                     // HWND of the setup dialog, for posted messages only
    char editionCode[4];              // edition folder, e.g. "xp", terminated
    char destination[PATH_CAPACITY];  // as the user left it in the edit box
    char mainProgram[PATH_CAPACITY];  // full path once met; empty until then
    // The language list's unticked items (AllocZeroed; null when none).
    LanguageCode* uncheckedLanguages;
    uint32_t uncheckedCount;
    bool startMenu, desktopIcon, quickLaunchIcon;  // the shortcut boxes
    uint32_t nextTemporary;           // counter behind the run's temporary and backup names
    InstallOutcome outcome;           // what ended the run on the setup's side; zero while going on
};

// editionCode := the item data's four bytes (low byte first); the last byte
// is forced to a terminator.
void SetEditionCode(InstallJob* job, EditionCode code);

// Answers whether the language list holds an item with this code whose
// check box is cleared (state image 1). A list without the code, or no list
// at all, answers false.
typedef bool (*LanguageUncheckedFn)(void* context, LanguageCode code);
// The question put to the job's snapshot of the list (the context is the
// job), which the install run asks instead of the list itself.
bool IsUncheckedInJob(void* job, LanguageCode code);

// Edition filter: for a name inside a folder, true when that folder equals the
// edition code (ignoring case) and *examined points behind the first
// backslash; a name without backslash passes whole. False: skip.
bool PassesEditionFilter(const InstallJob* job, const char* name, const char** examined);

// Language filter on the examined text: when its character at index
// length(languageBaseName) is "_", the code after it (up to the first ".",
// fewer than 5 characters) is looked up. True keeps the entry, false skips it.
bool PassesLanguageFilter(const SetupState* state, const char* examined,
                          LanguageUncheckedFn isUnchecked, void* context);

// Name-part rules for a kept entry: false when it is an INF file (never
// installed), else true; notes the main program in job->mainProgram (initial
// "K" and ".EXE" always; initial "k" and ".EXE" only while none is known).
// Names of 4 characters or fewer are neither.
bool ApplyNamePartRules(InstallJob* job, const char* namePart, const char* targetPath);
// True when the name part is one the main-program rule above looks at: more
// than 4 characters, "K" or "k" first and ".EXE" (any case) at its end.
bool IsMainProgramCandidate(const char* namePart);

// InstallCallback's decisions for one entry.
enum PlanDecision : int {
    PLAN_SKIP = 0,      // not installed
    PLAN_INSTALL = 1,   // installed at targetPath
    PLAN_TOO_LONG = 2,  // destination + name part do not fit 259 characters
};
// PLAN_INSTALL with targetPath (260 bytes) = destination + name part. Name
// parts Windows cannot hold as a file (empty, ".", "..", device names,
// trailing dots or blanks, forbidden characters) are skipped, and so are
// the names of the run's own temporary files (IsInstallLeftoverName). An entry
// whose path would have to be cut is never written under the cut name,
// where it could meet another entry: PLAN_TOO_LONG, and the run ends.
[[nodiscard]] PlanDecision PlanInstallEntry(const SetupState* state, InstallJob* job, const char* name,
                                           char* targetPath, LanguageUncheckedFn isUnchecked, void* context);

// Temporary names of the run, beside the targets in the destination
// folder: every entry is written under a new name and put in place only
// once every entry is complete, each old file moved aside under a backup
// name first (install_win32.h). out := the target's folder + "~setupkit-new-"
// or "~setupkit-old-" + counter in hexadecimal ("~setupkit-new-1F"). The
// names say whose they are to a user who finds one, and a later run or the
// uninstaller takes them for what a killed run left (IsInstallLeftoverName).
// False when the name does not fit. The Win32 side takes the next name
// it can create anew.
enum TemporaryKind { TEMPORARY_NEW, TEMPORARY_BACKUP };
bool BuildTemporaryPath(const char* targetPath, TemporaryKind kind, uint32_t counter, char* out, uint32_t capacity);
// True for a name part BuildTemporaryPath makes (ASCII case ignored).
bool IsInstallLeftoverName(const char* namePart);

// ---- Room
// What a file of size bytes takes on the disk, counted generously: whole
// clusters of 4 KiB (the common size of NTFS and FAT32 clusters and of
// memory pages), at least one.
constexpr uint64_t INSTALL_CLUSTER_BYTES = 4096;
uint64_t SpaceForFile(uint32_t size);

// ---- Registry texts
// HKCU; value named productId. The vendor's own key below "Software\" when
// the product names one (INF "Vendor"), else this one.
constexpr const char INSTALL_LOCATION_KEY[] = "Software\\Kelmora";
constexpr const char INSTALL_LOCATION_KEY_STEM[] = "Software\\";
constexpr const char INSTALL_LOCATION_DEFAULT_VENDOR[] = "Kelmora";
constexpr const char UNINSTALL_KEY_PREFIX[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";   // HKLM
constexpr const char UNINSTALL_DISPLAY_NAME_VALUE[] = "DisplayName";
constexpr const char UNINSTALL_STRING_VALUE[] = "UninstallString";
constexpr const char UNINSTALL_DISPLAY_VERSION_VALUE[] = "DisplayVersion";
constexpr const char UNINSTALL_DISPLAY_ICON_VALUE[] = "DisplayIcon";
constexpr const char UNINSTALL_LOCATION_VALUE[] = "InstallLocation";
constexpr const char UNINSTALL_PUBLISHER_VALUE[] = "Publisher";
constexpr const char UNINSTALL_ESTIMATED_SIZE_VALUE[] = "EstimatedSize";  // DWORD, KiB
constexpr const char UNINSTALL_QUIET_STRING_VALUE[] = "QuietUninstallString";
constexpr const char UNINSTALL_NO_MODIFY_VALUE[] = "NoModify";  // DWORD 1: no "Modify"
constexpr const char UNINSTALL_NO_REPAIR_VALUE[] = "NoRepair";  // DWORD 1: no "Repair"
constexpr const char UNINSTALL_ABOUT_URL_VALUE[] = "URLInfoAbout";
constexpr const char UNINSTALL_HELP_LINK_VALUE[] = "HelpLink";
// The uninstaller's switch for a run without questions.
constexpr const char UNINSTALL_QUIET_SWITCH[] = " /S";
constexpr const char UNINSTALLER_NAME[] = "UnInst.exe";

// keyPath (512 bytes) := the uninstall prefix + groupName. False, and
// leaves keyPath empty, when groupName is empty: the path would name the
// Uninstall key itself, and nothing may be written there.
bool BuildUninstallKeyPath(const char* groupName, char* keyPath, uint32_t capacity);
// out (512 bytes) := destination + "\UnInst.exe" in double quotes: unquoted,
// Windows would try "C:\Program.exe" first for a path with blanks.
void BuildUninstallString(const char* destination, char* out, uint32_t capacity);
// QuietUninstallString: an UninstallString with UNINSTALL_QUIET_SWITCH
// added behind it.
void AddQuietSwitch(char* uninstallString, uint32_t capacity);
// EstimatedSize for files of bytes in all: KiB, rounded up, at most what
// a DWORD holds.
uint32_t EstimatedSizeKiB(uint64_t bytes);
// keyPath := "Software\" + vendor, or INSTALL_LOCATION_KEY for an empty
// vendor (which must have passed CheckVendorName).
void BuildInstallLocationKey(const char* vendor, char* keyPath, uint32_t capacity);
// Whether keyPath is one BuildInstallLocationKey makes.
bool IsInstallLocationKey(const char* keyPath);

// System error codes the messages use (their winerror.h values).
constexpr uint32_t SYSTEM_ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t SYSTEM_ERROR_WRITE_FAULT = 29;
constexpr uint32_t SYSTEM_ERROR_HANDLE_DISK_FULL = 39;
constexpr uint32_t SYSTEM_ERROR_CANNOT_MAKE = 82;
constexpr uint32_t SYSTEM_ERROR_DISK_FULL = 112;
constexpr uint32_t SYSTEM_ERROR_FILENAME_EXCED_RANGE = 206;

// The system error whose text a failed run shows, or 0 for a text of the
// setup's own (FailureTextId); the outcome's systemError is what the system
// reported, 0 if nothing.
[[nodiscard]] uint32_t FailureSystemError(const InstallOutcome& outcome);
// The setup's own text for a failed run without a system error: the
// destination refused, or text 3001 ("Broken file, please download
// again."), which only a damaged, cut or forged setup gets.
[[nodiscard]] uint16_t FailureTextId(const InstallOutcome& outcome);

// The success text: groupName followed directly by text 3000 of the table,
// in a 260-byte buffer. True when there is room for it (group name
// shorter than 250 characters), false when no message is to be shown.
bool BuildSuccessMessage(const StringTable* table, const char* groupName, char* out);
