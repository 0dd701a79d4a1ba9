// The uninstaller's decisions on plain text: whether a registry value or a
// shortcut still belongs to this copy of the product (the product may have
// been installed again elsewhere since), and the interface texts, chosen by
// the system's language as the setup chooses its own.
#pragma once
#include <cstdint>

#include "text/strings.h"  // SameFolder

struct StringTable;

// The folder of the program an uninstall command starts (UninstallString):
// the path inside quotes when it starts with one, else the whole text; then
// cut at its last separator.
void UninstallCommandFolder(const char* command, char* out, uint32_t capacity);

// True when the path's folder is the given folder (a file directly in it).
bool LiesDirectlyIn(const char* path, const char* folder);

// ---- Texts: US, DE and IT, looked up with LookupString (setup/string_tables.h)
constexpr uint16_t UNINSTALL_TEXT_CAPTION = 1;    // message-box title
constexpr uint16_t UNINSTALL_TEXT_CONFIRM = 2;    // %s: group name
constexpr uint16_t UNINSTALL_TEXT_REMOVED = 3;    // %s: group name
constexpr uint16_t UNINSTALL_TEXT_KEPT = 4;       // %s: the folder, which keeps files the setup did not install
constexpr uint16_t UNINSTALL_TEXT_LEFT = 5;       // some files could not be removed
constexpr uint16_t UNINSTALL_TEXT_NO_DATA = 6;    // the program carries no product data
constexpr uint16_t UNINSTALL_TEXT_BAD_DATA = 7;   // its data fails the checks: nothing is removed
constexpr uint16_t UNINSTALL_TEXT_KEPT_FILE = 8;  // %s: a listed file that is not the setup's version
constexpr int UNINSTALL_TEXT_COUNT = 8;

extern const StringTable UninstallTableUS;
extern const StringTable UninstallTableDE;
extern const StringTable UninstallTableIT;
// US (the default), DE, IT, then null.
extern const StringTable* const UninstallTables[4];

// The table for the system's default language id (GetSystemDefaultLangID),
// by the setup's own choice: "DE" and "IT" for their listed ids, else US.
const StringTable* UninstallTableFor(uint16_t systemLanguageId);

// ---- Exit codes of the uninstaller
enum UninstallExitCode : int {
    UNINSTALL_DONE = 0,        // everything listed is gone (files the user added may remain)
    UNINSTALL_INCOMPLETE = 1,  // some installed files could not be removed; the uninstaller,
                               // its registry entries and the shortcuts stay for another run
    UNINSTALL_NO_DATA = 2,     // the program carries no product data (not packed)
    UNINSTALL_BAD_DATA = 3,    // its data fails the checks (CheckUninstallData): nothing removed
    // The user said no: ERROR_INSTALL_USEREXIT, which deployment tools read as
    // a cancelled run rather than a failure.
    UNINSTALL_CANCELLED = 1602,
};
// Fixed: deployment tools and scripts read them.
static_assert(UNINSTALL_DONE == 0 && UNINSTALL_INCOMPLETE == 1 && UNINSTALL_NO_DATA == 2 && UNINSTALL_BAD_DATA == 3 &&
              UNINSTALL_CANCELLED == 1602);
