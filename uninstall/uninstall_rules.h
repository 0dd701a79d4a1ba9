// The uninstaller's decisions on plain text: whether a registry value or a
// shortcut still belongs to this copy of the product (the product may have
// been installed again elsewhere since), and the interface texts, chosen by
// the system's language as the setup chooses its own.
#pragma once
#include <cstdint>

#include "setup/core/command_line.h"
#include "text/strings.h"  // SameFolder

struct StringTable;

// The folder of the program an uninstall command starts (UninstallString):
// the path inside quotes when it starts with one, else the whole text; then
// cut at its last separator.
void UninstallCommandFolder(const char* command, char* out, uint32_t capacity);

// True when the path's folder is the given folder (a file directly in it).
bool LiesDirectlyIn(const char* path, const char* folder);

// ---- The command line: UnInst.exe [/S] [/LOG=FILE], as the setup reads
// its own (setup/core/command_line.h: case, quotes, each once).
struct UninstallCommandLine {
    bool silent;  // /S: no question, no message
    bool hasLog;  // /LOG=FILE
    char logPath[PATH_CAPACITY];
    char offending[COMMAND_LINE_WORD_CAPACITY];  // the word not understood
};
// False for anything else, a switch only the setup has included; offending
// then names it. silent and the log are set as far as they were read.
bool ParseUninstallCommandLine(const char* arguments, UninstallCommandLine* out);

// ---- Texts: US, DE and IT, looked up with LookupString (setup/string_tables.h)
constexpr uint16_t UNINSTALL_TEXT_CAPTION = 1;        // message-box title
constexpr uint16_t UNINSTALL_TEXT_CONFIRM = 2;        // %s: group name
constexpr uint16_t UNINSTALL_TEXT_REMOVED = 3;        // %s: group name
constexpr uint16_t UNINSTALL_TEXT_KEPT = 4;           // %s: the folder, which keeps files the setup did not install
constexpr uint16_t UNINSTALL_TEXT_LEFT = 5;           // some files could not be removed
constexpr uint16_t UNINSTALL_TEXT_NO_DATA = 6;        // the program carries no product data
constexpr uint16_t UNINSTALL_TEXT_BAD_DATA = 7;       // its data fails the checks: nothing is removed
constexpr uint16_t UNINSTALL_TEXT_KEPT_FILE = 8;      // %s: a listed file that is not the setup's version
constexpr uint16_t UNINSTALL_TEXT_ANOTHER_SETUP = 9;  // %s: group name; its setup or uninstaller runs
constexpr uint16_t UNINSTALL_TEXT_RESTART = 10;       // files in use go when Windows restarts
constexpr int UNINSTALL_TEXT_COUNT = 10;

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
    // The codes the setup ends with for the same (setup/core/install_outcome.h):
    UNINSTALL_BAD_COMMAND_LINE = 87,   // ERROR_INVALID_PARAMETER: nothing was removed
    UNINSTALL_ANOTHER_RUNNING = 1618,  // ERROR_INSTALL_ALREADY_RUNNING: a setup or uninstaller of
                                       // the product runs; nothing was removed
    UNINSTALL_RESTART_NEEDED = 3010,   // ERROR_SUCCESS_REBOOT_REQUIRED: done, but files still in use
                                       // go when Windows restarts
};
// Fixed: deployment tools and scripts read them.
static_assert(UNINSTALL_DONE == 0 && UNINSTALL_INCOMPLETE == 1 && UNINSTALL_NO_DATA == 2 && UNINSTALL_BAD_DATA == 3 &&
              UNINSTALL_CANCELLED == 1602 && UNINSTALL_BAD_COMMAND_LINE == 87 && UNINSTALL_ANOTHER_RUNNING == 1618 &&
              UNINSTALL_RESTART_NEEDED == 3010);
