#include "setup/core/install_outcome.h"

#include "setup/core/string_tables.h"
#include "text/strings.h"

namespace {

// Which message an ending shows.
enum MessageRule : uint8_t {
    NO_MESSAGE,     // none: the user chose so, or there was nothing to run
    OWN_TEXT,       // the setup's text `shown`
    SYSTEM_TEXT,    // the system's text for the error `shown`
    REPORTED_ELSE,  // the system's text for the error reported, else for `shown`
    // The system's text for `shown`, unless the system reported a full
    // disk: "The directory or file cannot be created." says more than most
    // of the reasons behind a file that cannot be created (a path not found
    // for a destination that is a file, say); a full disk is the exception
    // worth naming.
    DISK_FULL_ELSE,
};

struct EndingRule {
    ExtractResult engine;  // EXTRACT_OK for the setup's own failures
    InstallFailure own;    // INSTALL_NO_FAILURE for the engine's results
    MessageRule message;
    uint16_t shown;  // a text id (OWN_TEXT) or a system error code
    SetupExitCode exitCode;
    SetupExitCode unattendedExitCode;  // of a run without anybody at the dialog (/S, /PASSIVE)
};

// Every ending of a run: its cause, its message and the exit code it
// leaves. A run that wrote nothing and was no failure leaves the exit code
// of one who cancelled.
constexpr EndingRule ENDING_RULES[] = {
    {EXTRACT_OK, INSTALL_NO_FAILURE, NO_MESSAGE, 0, SETUP_INSTALLED, SETUP_INSTALLED},
    // The engine could not read the archive or unpack an entry whole: a
    // damaged, cut or forged setup.
    {EXTRACT_BAD_ARCHIVE, INSTALL_NO_FAILURE, OWN_TEXT, TEXT_BROKEN_FILE, SETUP_FAILED, SETUP_FAILED},
    {EXTRACT_BAD_CRC, INSTALL_NO_FAILURE, OWN_TEXT, TEXT_BROKEN_FILE, SETUP_FAILED, SETUP_FAILED},
    // The engine had no memory for its work.
    {EXTRACT_NO_CONTEXT, INSTALL_NO_FAILURE, SYSTEM_TEXT, SYSTEM_ERROR_NOT_ENOUGH_MEMORY, SETUP_FAILED, SETUP_FAILED},
    {EXTRACT_NO_WINDOW, INSTALL_NO_FAILURE, SYSTEM_TEXT, SYSTEM_ERROR_NOT_ENOUGH_MEMORY, SETUP_FAILED, SETUP_FAILED},
    {EXTRACT_NO_COPY_BUFFER, INSTALL_NO_FAILURE, SYSTEM_TEXT, SYSTEM_ERROR_NOT_ENOUGH_MEMORY, SETUP_FAILED,
     SETUP_FAILED},
    // The engine could not make or write an output.
    {EXTRACT_CREATE_FAILED, INSTALL_NO_FAILURE, DISK_FULL_ELSE, SYSTEM_ERROR_CANNOT_MAKE, SETUP_FAILED, SETUP_FAILED},
    {EXTRACT_WRITE_FAILED, INSTALL_NO_FAILURE, REPORTED_ELSE, SYSTEM_ERROR_WRITE_FAULT, SETUP_FAILED, SETUP_FAILED},
    // The setup's own, in InstallFailure's order.
    {EXTRACT_OK, INSTALL_NAME_TOO_LONG, SYSTEM_TEXT, SYSTEM_ERROR_FILENAME_EXCED_RANGE, SETUP_FAILED, SETUP_FAILED},
    {EXTRACT_OK, INSTALL_PLACE_FAILED, REPORTED_ELSE, SYSTEM_ERROR_WRITE_FAULT, SETUP_FAILED, SETUP_FAILED},
    // A group name that leads outside its folders marks the setup as broken.
    {EXTRACT_OK, INSTALL_BAD_GROUP, OWN_TEXT, TEXT_BROKEN_FILE, SETUP_FAILED, SETUP_FAILED},
    // Refused before anything was written. Unattended, the destination came
    // from /D= (a relative one) or is one no user can look at again.
    {EXTRACT_OK, INSTALL_RELATIVE_DESTINATION, OWN_TEXT, TEXT_RELATIVE_DESTINATION, SETUP_CANCELLED,
     SETUP_BAD_COMMAND_LINE},
    {EXTRACT_OK, INSTALL_DESTINATION_LINK, OWN_TEXT, TEXT_DESTINATION_LINK, SETUP_CANCELLED, SETUP_FAILED},
    {EXTRACT_OK, INSTALL_NO_ROOM, SYSTEM_TEXT, SYSTEM_ERROR_DISK_FULL, SETUP_FAILED, SETUP_NO_ROOM},
    {EXTRACT_OK, INSTALL_CANCELLED, NO_MESSAGE, 0, SETUP_CANCELLED, SETUP_CANCELLED},
    {EXTRACT_OK, INSTALL_NO_DESTINATION, NO_MESSAGE, 0, SETUP_CANCELLED, SETUP_FAILED},
    {EXTRACT_OK, INSTALL_NO_MEMORY, SYSTEM_TEXT, SYSTEM_ERROR_NOT_ENOUGH_MEMORY, SETUP_FAILED, SETUP_FAILED},
    {EXTRACT_OK, INSTALL_MORE_ENTRIES, SYSTEM_TEXT, SYSTEM_ERROR_NOT_ENOUGH_MEMORY, SETUP_FAILED, SETUP_FAILED},
    {EXTRACT_OK, INSTALL_ENTRY_INCOMPLETE, OWN_TEXT, TEXT_BROKEN_FILE, SETUP_FAILED, SETUP_FAILED},
    {EXTRACT_OK, INSTALL_CREATE_FAILED, DISK_FULL_ELSE, SYSTEM_ERROR_CANNOT_MAKE, SETUP_FAILED, SETUP_FAILED},
    {EXTRACT_OK, INSTALL_FLUSH_FAILED, REPORTED_ELSE, SYSTEM_ERROR_WRITE_FAULT, SETUP_FAILED, SETUP_FAILED},
    // Only runs without anybody at the dialog end so; no message.
    {EXTRACT_OK, INSTALL_NEWER_INSTALLED, NO_MESSAGE, 0, SETUP_NEWER_INSTALLED, SETUP_NEWER_INSTALLED},
    {EXTRACT_OK, INSTALL_COPIES_RUNNING, NO_MESSAGE, 0, SETUP_COPY_RUNNING, SETUP_COPY_RUNNING},
    {EXTRACT_OK, INSTALL_ARCHIVE_NOT_SEALED, OWN_TEXT, TEXT_BROKEN_FILE, SETUP_FAILED, SETUP_FAILED},
    // Back to the dialog for another folder; unattended, a failure.
    {EXTRACT_OK, INSTALL_OTHER_PRODUCT, OWN_TEXT, TEXT_OTHER_PRODUCT, SETUP_CANCELLED, SETUP_FAILED},
};
// The rule of an engine result the table does not list: the engine said
// something went wrong, so the setup counts as broken.
constexpr EndingRule UNLISTED_ENDING = {EXTRACT_BAD_ARCHIVE, INSTALL_NO_FAILURE, OWN_TEXT,
                                        TEXT_BROKEN_FILE,    SETUP_FAILED,       SETUP_FAILED};

constexpr bool ListsEveryFailureOnce() {
    for (int failure = 0; failure < INSTALL_FAILURE_COUNT; ++failure) {
        int rows = 0;
        for (const EndingRule& rule : ENDING_RULES) rows += rule.engine == EXTRACT_OK && rule.own == failure;
        if (rows != 1) return false;
    }
    return true;
}
static_assert(ListsEveryFailureOnce(), "a rule for each of the setup's own failures");

const EndingRule& RuleFor(const InstallOutcome& outcome) {
    const InstallFailure own = outcome.engine == EXTRACT_OK ? outcome.own : INSTALL_NO_FAILURE;
    for (const EndingRule& rule : ENDING_RULES)
        if (rule.engine == outcome.engine && rule.own == own) return rule;
    return UNLISTED_ENDING;
}

bool IsDiskFull(uint32_t systemError) {
    return systemError == SYSTEM_ERROR_DISK_FULL || systemError == SYSTEM_ERROR_HANDLE_DISK_FULL;
}

}  // namespace

uint32_t FailureSystemError(const InstallOutcome& outcome) {
    const EndingRule& rule = RuleFor(outcome);
    switch (rule.message) {
    case SYSTEM_TEXT: return rule.shown;
    case REPORTED_ELSE: return outcome.systemError ? outcome.systemError : rule.shown;
    case DISK_FULL_ELSE: return IsDiskFull(outcome.systemError) ? outcome.systemError : rule.shown;
    default: return 0;
    }
}

uint16_t FailureTextId(const InstallOutcome& outcome) {
    const EndingRule& rule = RuleFor(outcome);
    return rule.message == OWN_TEXT ? rule.shown : 0;
}

SetupExitCode ExitCodeFor(const InstallOutcome& outcome, bool unattended, bool restartNeeded) {
    const EndingRule& rule = RuleFor(outcome);
    const SetupExitCode code = unattended ? rule.unattendedExitCode : rule.exitCode;
    return code == SETUP_INSTALLED && restartNeeded ? SETUP_RESTART_NEEDED : code;
}

bool BuildSuccessMessage(const StringTable* table, const char* groupName, char* out) {
    CopyBounded(out, groupName, PATH_CAPACITY);
    uint32_t n = TextLength(out);
    if (n + 10 >= PATH_CAPACITY) return false;
    LookupString(table, TEXT_INSTALLED_SUFFIX, out + n, PATH_CAPACITY - 1 - n);
    return true;
}
