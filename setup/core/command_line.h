// The setup's command line, for deployment tools, scripts and package
// managers. A run without arguments is the dialog alone, as always.
//
//   /S                  silent: no dialog, no message box, no window; the
//                       result is the exit code (and the log)
//   /PASSIVE            the dialog with the run's progress, needing nobody:
//                       OK is pressed by itself, each question gets its safe
//                       answer, no final message
//   /EDITION=CODE       the edition folder (9x, xp)
//   /LANG=CODE[,CODE]   the languages to install (the list's codes), or ALL
//   /SHORTCUTS=LIST     startmenu, desktop, quicklaunch (comma-separated),
//                       or none
//   /LOG=FILE           a log of the run in UTF-8
//   /ALLOWDOWNGRADE     /S or /PASSIVE may replace a newer installed version
//   /?                  the usage
//   /D=PATH             the destination: the rest of the command line as it
//                       stands (blanks included), so it comes last
//
// Options are case-insensitive and each may come once, in any order (but
// /D=, last). An option may be quoted as a whole ("/LOG=C:\a b.txt",
// "/D=C:\My Tools") or in its value (/LOG="C:\a b.txt"), as programs that
// quote each argument pass them; either means what it says bare.
#pragma once
#include <cstdint>

#include "setup/core/packed_codes.h"
#include "text/strings.h"

// What is wrong with a command line.
enum CommandLineError : uint8_t {
    COMMAND_LINE_OK = 0,
    COMMAND_LINE_UNKNOWN,    // an option the setup does not know, or text that is none
    COMMAND_LINE_REPEATED,   // an option given twice
    COMMAND_LINE_BAD_VALUE,  // a value the option does not take (or none where it needs one)
    COMMAND_LINE_NOT_LAST,   // something follows a quoted /D=
};

// The most languages /LANG= names.
constexpr uint32_t COMMAND_LINE_MAX_LANGUAGES = 16;
// Room for the offending word in the usage message.
constexpr uint32_t COMMAND_LINE_WORD_CAPACITY = 64;

// Which shortcuts /SHORTCUTS= asks for.
enum ShortcutChoice : uint8_t {
    SHORTCUT_START_MENU = 1,
    SHORTCUT_DESKTOP = 2,
    SHORTCUT_QUICK_LAUNCH = 4,
};

struct SetupCommandLine {
    bool silent;          // /S
    bool passive;         // /PASSIVE
    bool allowDowngrade;  // /ALLOWDOWNGRADE
    bool usage;           // /?
    bool hasDestination, hasEdition, hasLanguages, hasShortcuts, hasLog;
    char destination[PATH_CAPACITY];
    uint8_t editionIndex;  // into EditionSources
    bool allLanguages;     // /LANG=ALL
    LanguageCode languages[COMMAND_LINE_MAX_LANGUAGES];
    uint32_t languageCount;
    uint8_t shortcuts;  // ShortcutChoice bits; 0 for none
    char logPath[PATH_CAPACITY];
    CommandLineError error;
    char offending[COMMAND_LINE_WORD_CAPACITY];  // the word the error is about
};

// The arguments behind the program's name in a command line as Windows
// hands it over (GetCommandLine): past the name, quoted or not, and the
// blanks behind it.
const char* SkipProgramName(const char* commandLine);

// Parses the arguments into out (cleared first). COMMAND_LINE_OK, or the
// first error, with out->offending naming its word; the other fields are
// then not to be used.
CommandLineError ParseSetupCommandLine(const char* arguments, SetupCommandLine* out);

// Whether the run goes without anybody at the dialog: /S or /PASSIVE.
inline bool IsUnattended(const SetupCommandLine* line) { return line->silent || line->passive; }
