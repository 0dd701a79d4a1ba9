// How an install run ended, and what that means for the user: the
// message shown (the system's text for an error, or one of the setup's own
// texts) and the exit code the setup leaves with. One table holds the rule
// for every ending, the engine's results and the setup's own failures.
#pragma once
#include <cstdint>

#include "engine/extract.h"

struct StringTable;

// The setup's own reasons to end a run; the engine's results say what went
// wrong inside the engine (ExtractResult). The table in install_outcome.cpp
// lists them in this order.
enum InstallFailure : uint8_t {
    INSTALL_NO_FAILURE = 0,
    INSTALL_NAME_TOO_LONG,  // an entry's path would not fit (PLAN_TOO_LONG)
    INSTALL_PLACE_FAILED,   // a complete entry could not replace the old file
    INSTALL_BAD_GROUP,      // the group name would lead outside its folders
    // The destination is no absolute path (IsAbsolutePath, destination.h): it
    // would be taken relative to the setup's working folder.
    INSTALL_RELATIVE_DESTINATION,
    // The destination folder, or one above it, is a junction or symbolic link
    // (any reparse point): a folder a user may have made point anywhere.
    INSTALL_DESTINATION_LINK,
    // The files do not fit in the free space of the destination's volume:
    // nothing was written.
    INSTALL_NO_ROOM,
    // A running copy of the product stayed, or a newer version is installed,
    // and the user chose not to go on: nothing was written, and no message
    // follows.
    INSTALL_CANCELLED,
    // The destination box is empty (or the dialog has no edition box): OK
    // cannot run, and no message follows.
    INSTALL_NO_DESTINATION,
    INSTALL_NO_MEMORY,         // no memory for the run's own records
    INSTALL_MORE_ENTRIES,      // the install pass met more entries than the count had
    INSTALL_ENTRY_INCOMPLETE,  // the engine passed an entry without unpacking it whole
    INSTALL_CREATE_FAILED,     // no new file could be created for an entry
    INSTALL_FLUSH_FAILED,      // a complete entry's file could not be put on the disk
    // A run without anybody at the dialog (/S, /PASSIVE) takes a question's
    // safe answer, and ends: a newer version is installed and no downgrade
    // was allowed (/ALLOWDOWNGRADE), or a running copy of the product did
    // not close. Nothing was written.
    INSTALL_NEWER_INSTALLED,
    INSTALL_COPIES_RUNNING,
    // The archive is not the one the setup's seal names (archive_seal.h), or
    // the setup carries no seal: another file under the setup's name, or a
    // damaged one. Nothing was written.
    INSTALL_ARCHIVE_NOT_SEALED,
    // The destination holds another product's uninstaller (its data names
    // another group): ours would replace it, and that product's quiet
    // uninstall would then remove this one. Nothing was written.
    INSTALL_OTHER_PRODUCT,
    INSTALL_FAILURE_COUNT
};

// What ended a run, with the system's error code for it (0 when not known).
// A failure of the setup's own leaves engine at EXTRACT_OK, an engine's
// result leaves own at INSTALL_NO_FAILURE. Both at zero: the run succeeded.
struct InstallOutcome {
    ExtractResult engine;
    InstallFailure own;
    uint32_t systemError;
};
inline bool RunFailed(const InstallOutcome& outcome) {
    return outcome.engine != EXTRACT_OK || outcome.own != INSTALL_NO_FAILURE;
}

// The setup's exit code, in the codes deployment tools know from Windows
// Installer and the system: installed (a restart may be needed to finish);
// cancelled by the user (Cancel, Esc, the close box) before anything
// failed; or left after a failure the user was shown, a broken setup's
// message at the start included. A run without anybody at the dialog ends
// with a code of its own for what a user would have been asked or shown.
enum SetupExitCode : uint16_t {
    SETUP_INSTALLED = 0,
    SETUP_BAD_COMMAND_LINE = 87,  // ERROR_INVALID_PARAMETER: nothing was written
    // ERROR_SHARING_VIOLATION: a running copy of the product did not close
    // (unattended runs); nothing was written.
    SETUP_COPY_RUNNING = 32,
    SETUP_NO_ROOM = 112,           // ERROR_DISK_FULL (unattended runs): nothing was written
    SETUP_CANCELLED = 1602,        // ERROR_INSTALL_USEREXIT
    SETUP_FAILED = 1603,           // ERROR_INSTALL_FAILURE
    SETUP_ANOTHER_RUNNING = 1618,  // ERROR_INSTALL_ALREADY_RUNNING: a setup or uninstaller of the product
    SETUP_NEWER_INSTALLED = 1638,  // ERROR_PRODUCT_VERSION: no downgrade was allowed
    SETUP_RESTART_NEEDED = 3010,   // ERROR_SUCCESS_REBOOT_REQUIRED: installed, finished at the next restart
};

// System error codes the messages use (their winerror.h values).
constexpr uint32_t SYSTEM_ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t SYSTEM_ERROR_WRITE_FAULT = 29;
constexpr uint32_t SYSTEM_ERROR_HANDLE_DISK_FULL = 39;
constexpr uint32_t SYSTEM_ERROR_CANNOT_MAKE = 82;
constexpr uint32_t SYSTEM_ERROR_DISK_FULL = 112;
constexpr uint32_t SYSTEM_ERROR_FILENAME_EXCED_RANGE = 206;

// The system error whose text a failed run shows, or 0 for a text of the
// setup's own (FailureTextId) or no message at all; the outcome's
// systemError is what the system reported, 0 if nothing.
[[nodiscard]] uint32_t FailureSystemError(const InstallOutcome& outcome);
// The setup's own text for a failed run without a system error: the
// destination refused, or text 3001 ("Broken file, please download
// again."), which only a damaged, cut or forged setup gets; 0 for an
// ending that shows no message (a cancelled run, an empty destination).
[[nodiscard]] uint16_t FailureTextId(const InstallOutcome& outcome);
// The exit code a run leaves the setup with: SETUP_INSTALLED after a
// success (SETUP_RESTART_NEEDED when restartNeeded: an old file still in
// use goes at the next restart), SETUP_FAILED after a failure, and
// SETUP_CANCELLED for a run that wrote nothing and was no failure (a
// destination refused, a question answered No, an empty destination),
// after which the user may go on, or leave as one who cancelled (an
// earlier failure of the same dialog still counts). An unattended run
// (/S, /PASSIVE) ends with SETUP_NO_ROOM where the dialog's user was
// shown the full disk.
[[nodiscard]] SetupExitCode ExitCodeFor(const InstallOutcome& outcome, bool unattended, bool restartNeeded);

// The success text: groupName followed directly by text 3000 of the table,
// in a 260-byte buffer. True when there is room for it (group name
// shorter than 250 characters), false when no message is to be shown.
bool BuildSuccessMessage(const StringTable* table, const char* groupName, char* out);
