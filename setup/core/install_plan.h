// The plan of one entry: whether the install run writes it (edition folder,
// language suffix, INF files, names Windows cannot hold as files), where
// it goes, and whether it is the product's main program; and what the
// entries take on the disk. The install run, its count pass and the
// packer's play of the setup all ask these rules.
#pragma once
#include <cstdint>

#include "setup/core/packed_codes.h"
#include "text/strings.h"

struct SetupState;

// What the user chose for a run, read from the dialog when OK is pressed:
// the run and its plan work from this snapshot and never ask a window.
struct InstallChoices {
    char editionCode[4];              // edition folder, e.g. "xp", terminated
    char destination[PATH_CAPACITY];  // as the user left it in the edit box
    // The box held more than destination keeps: the destination is refused
    // as too long.
    bool destinationCut;
    // The language list's unticked items (AllocZeroed by the dialog side;
    // null when none).
    LanguageCode* uncheckedLanguages;
    uint32_t uncheckedCount;
    bool startMenu, desktopIcon, quickLaunchIcon;  // the shortcut boxes
    // Nobody answers questions (/S, /PASSIVE): each takes its safe answer,
    // and the run ends with a code of its own (install_outcome.h). A newer
    // installed version is replaced only when allowDowngrade.
    bool unattended, allowDowngrade;
};

// editionCode := the item data's four bytes (low byte first); the last byte
// is forced to a terminator.
void SetEditionCode(InstallChoices* choices, EditionCode code);
// Whether the language list held an item with this code whose check box
// was cleared. A code the list did not hold, or no list at all, answers
// false.
bool IsLanguageUnticked(const InstallChoices* choices, LanguageCode code);

// Edition filter: for a name inside a folder, true when that folder equals the
// edition code (ignoring case) and *examined points behind the first
// backslash; a name without backslash passes whole. False: skip.
bool PassesEditionFilter(const InstallChoices* choices, const char* name, const char** examined);

// The language an examined name goes with: when its character at index
// length(languageBaseName) is "_", the code after it (up to the first ".",
// fewer than 5 characters), upper-cased; 0 for a name that goes with every
// language.
LanguageCode EntryLanguage(const SetupState* state, const char* examined);

// True when the name part is one the main-program rule looks at: more than
// 4 characters, "K" or "k" first and ".EXE" (any case) at its end.
bool IsMainProgramCandidate(const char* namePart);

// InstallCallback's decisions for one entry.
enum PlanDecision : int {
    PLAN_SKIP = 0,      // not installed
    PLAN_INSTALL = 1,   // installed at targetPath
    PLAN_TOO_LONG = 2,  // destination + name part do not fit 259 characters
};
// What an installed entry is to the main program, which the shortcuts and
// the uninstall entry's icon point to.
enum MainProgramClaim : int {
    MAIN_PROGRAM_NONE = 0,
    MAIN_PROGRAM_IF_NONE,  // initial "k": the main program while none is known
    MAIN_PROGRAM_ALWAYS,   // initial "K": the main program, the last one met winning
};
struct EntryPlan {
    PlanDecision decision;
    MainProgramClaim mainProgram;  // MAIN_PROGRAM_NONE unless PLAN_INSTALL
    LanguageCode language;         // EntryLanguage of the name; 0: every language
};
// PLAN_INSTALL with targetPath (260 bytes) = destination + name part. Name
// parts Windows cannot hold as a file (empty, ".", "..", device names,
// trailing dots or blanks, forbidden characters) are skipped, and so are
// INF files (never installed) and the names of the run's own temporary
// files (IsInstallLeftoverName). An entry whose path would have to be cut
// is never written under the cut name, where it could meet another entry:
// PLAN_TOO_LONG, and the run ends.
[[nodiscard]] EntryPlan PlanInstallEntry(const SetupState* state, const InstallChoices* choices, const char* name,
                                         char* targetPath);
// mainProgram (260 bytes) := targetPath when the claim takes it.
void TakeMainProgram(char* mainProgram, MainProgramClaim claim, const char* targetPath);

// What a file of size bytes takes on the disk, counted generously: whole
// clusters of 4 KiB (the common size of NTFS and FAT32 clusters and of
// memory pages), at least one.
constexpr uint64_t INSTALL_CLUSTER_BYTES = 4096;
uint64_t SpaceForFile(uint32_t size);
