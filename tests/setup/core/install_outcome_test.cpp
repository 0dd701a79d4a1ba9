// How a run's ending is shown and what it leaves the exit code: the
// system's texts for errors, the setup's own texts, and the success message.
#include <gtest/gtest.h>

#include <string>

#include "setup/core/install_outcome.h"
#include "setup/core/string_tables.h"
#include "text/strings.h"

namespace {

// Checks how the end of a run becomes a message and an exit code. An InstallOutcome joins the
// engine's result, the setup's own failure and a system error, and the two helpers build one with
// the other side left at success. FailureSystemError picks a system error to show, FailureTextId
// picks a text of the setup's where no system error applies, and ExitCodeFor also weighs whether
// the run is unattended and whether a restart is needed. The success message is tested apart, from
// the string tables and a group name.
InstallOutcome Engine(ExtractResult result, uint32_t systemError = 0) {
    return {result, INSTALL_NO_FAILURE, systemError};
}
// Keeps the engine at EXTRACT_OK, because an engine failure would decide the outcome before the
// setup's own failure is looked at.
InstallOutcome Own(InstallFailure failure, uint32_t systemError = 0) { return {EXTRACT_OK, failure, systemError}; }

TEST(FailureSystemError, WhatAFailedRunShows) {
    // A write failure passes its system error on, and 0 becomes SYSTEM_ERROR_WRITE_FAULT. A create
    // failure passes on only the two disk-full errors; others, such as 3 or 5, become
    // SYSTEM_ERROR_CANNOT_MAKE. A damaged archive ignores the system error even when one is set,
    // as the row with 5 shows. An expected 0 means only that no system text applies; whether the
    // setup has its own text or stays silent is for FailureTextId to say.
    const struct {
        InstallOutcome outcome;
        uint32_t shown;  // 0: text 3001
    } cases[] = {
        {Engine(EXTRACT_BAD_CRC, 0), 0},  // a damaged payload
        {Engine(EXTRACT_BAD_ARCHIVE, 5), 0},
        {Own(INSTALL_BAD_GROUP, 0), 0},
        {Engine(EXTRACT_WRITE_FAILED, SYSTEM_ERROR_DISK_FULL), SYSTEM_ERROR_DISK_FULL},
        {Engine(EXTRACT_WRITE_FAILED, 31), 31},
        {Engine(EXTRACT_WRITE_FAILED, 0), SYSTEM_ERROR_WRITE_FAULT},
        {Engine(EXTRACT_CREATE_FAILED, 0), SYSTEM_ERROR_CANNOT_MAKE},
        {Engine(EXTRACT_CREATE_FAILED, 3), SYSTEM_ERROR_CANNOT_MAKE},  // path not found
        {Engine(EXTRACT_CREATE_FAILED, 5), SYSTEM_ERROR_CANNOT_MAKE},  // access denied
        {Engine(EXTRACT_CREATE_FAILED, SYSTEM_ERROR_DISK_FULL), SYSTEM_ERROR_DISK_FULL},
        {Engine(EXTRACT_CREATE_FAILED, SYSTEM_ERROR_HANDLE_DISK_FULL), SYSTEM_ERROR_HANDLE_DISK_FULL},
        {Own(INSTALL_PLACE_FAILED, 32), 32},  // a file in use
        {Own(INSTALL_PLACE_FAILED, 0), SYSTEM_ERROR_WRITE_FAULT},
        {Own(INSTALL_NAME_TOO_LONG, 0), SYSTEM_ERROR_FILENAME_EXCED_RANGE},
        {Own(INSTALL_NO_ROOM, 0), SYSTEM_ERROR_DISK_FULL},  // the room asked for first
        {Engine(EXTRACT_NO_CONTEXT, 0), SYSTEM_ERROR_NOT_ENOUGH_MEMORY},
        {Engine(EXTRACT_NO_WINDOW, 0), SYSTEM_ERROR_NOT_ENOUGH_MEMORY},
        {Engine(EXTRACT_NO_COPY_BUFFER, 0), SYSTEM_ERROR_NOT_ENOUGH_MEMORY},
        // The setup's own failures where it once set the engine's codes:
        // the messages those gave.
        {Own(INSTALL_NO_MEMORY, 0), SYSTEM_ERROR_NOT_ENOUGH_MEMORY},
        {Own(INSTALL_MORE_ENTRIES, 0), SYSTEM_ERROR_NOT_ENOUGH_MEMORY},
        {Own(INSTALL_ENTRY_INCOMPLETE, 0), 0},
        {Own(INSTALL_CREATE_FAILED, 5), SYSTEM_ERROR_CANNOT_MAKE},
        {Own(INSTALL_CREATE_FAILED, SYSTEM_ERROR_DISK_FULL), SYSTEM_ERROR_DISK_FULL},
        {Own(INSTALL_FLUSH_FAILED, SYSTEM_ERROR_DISK_FULL), SYSTEM_ERROR_DISK_FULL},
        {Own(INSTALL_FLUSH_FAILED, 0), SYSTEM_ERROR_WRITE_FAULT},
        // No message at all.
        {Own(INSTALL_CANCELLED, 0), 0},
        {Own(INSTALL_NO_DESTINATION, 0), 0},
    };
    // Rows carry no name, so a failing one is identified by the three printed fields.
    for (const auto& c : cases)
        EXPECT_EQ(FailureSystemError(c.outcome), c.shown)
            << c.outcome.engine << " " << int(c.outcome.own) << " " << c.outcome.systemError;
}

TEST(FailureTextId, ARefusedDestinationSaysWhyAndOnlyDamageIsABrokenFile) {
    const struct {
        InstallOutcome outcome;
        uint16_t text;
    } cases[] = {
        {Own(INSTALL_RELATIVE_DESTINATION), TEXT_RELATIVE_DESTINATION},
        {Own(INSTALL_DESTINATION_LINK), TEXT_DESTINATION_LINK},
        {Engine(EXTRACT_BAD_CRC), TEXT_BROKEN_FILE},
        {Own(INSTALL_BAD_GROUP), TEXT_BROKEN_FILE},
        {Own(INSTALL_ENTRY_INCOMPLETE), TEXT_BROKEN_FILE},
        {Own(INSTALL_CANCELLED), 0},  // no message: the user chose so
        {Own(INSTALL_NO_DESTINATION), 0},
    };
    for (const auto& c : cases) {
        // Each row must first be one without a system error, since FailureTextId gives a text only
        // in that case. The INSTALL_NO_ROOM check after the loop covers the opposite: a system
        // error is shown, so the text is 0.
        EXPECT_EQ(FailureSystemError(c.outcome), 0u) << c.outcome.engine << " " << int(c.outcome.own);
        EXPECT_EQ(FailureTextId(c.outcome), c.text) << c.outcome.engine << " " << int(c.outcome.own);
    }
    // A system error shows that error's text and no text of the setup's.
    EXPECT_EQ(FailureTextId(Own(INSTALL_NO_ROOM)), 0);
}

TEST(ExitCodeFor, FailedUnlessNothingWasWrittenAndNothingFailed) {
    // The refused destinations and the user's own cancelling count as SETUP_CANCELLED, but a
    // refused group or an overlong name is a failure. In the last row the engine's EXTRACT_BAD_CRC
    // wins over INSTALL_CANCELLED, so a damaged payload is not reported as a mere cancellation.
    const struct {
        InstallOutcome outcome;
        SetupExitCode code;
    } cases[] = {
        {Own(INSTALL_NO_FAILURE), SETUP_INSTALLED},
        // Nothing written, and no failure: the user may go on or leave.
        {Own(INSTALL_RELATIVE_DESTINATION), SETUP_CANCELLED},
        {Own(INSTALL_DESTINATION_LINK), SETUP_CANCELLED},
        {Own(INSTALL_CANCELLED), SETUP_CANCELLED},
        {Own(INSTALL_NO_DESTINATION), SETUP_CANCELLED},
        // Failures, the refused ones among them.
        {Own(INSTALL_NAME_TOO_LONG), SETUP_FAILED},
        {Own(INSTALL_BAD_GROUP), SETUP_FAILED},
        {Own(INSTALL_NO_ROOM), SETUP_FAILED},
        {Own(INSTALL_PLACE_FAILED, 32), SETUP_FAILED},
        {Own(INSTALL_NO_MEMORY), SETUP_FAILED},
        {Own(INSTALL_MORE_ENTRIES), SETUP_FAILED},
        {Own(INSTALL_ENTRY_INCOMPLETE), SETUP_FAILED},
        {Own(INSTALL_CREATE_FAILED), SETUP_FAILED},
        {Own(INSTALL_FLUSH_FAILED), SETUP_FAILED},
        {Engine(EXTRACT_BAD_CRC), SETUP_FAILED},
        {Engine(EXTRACT_BAD_ARCHIVE), SETUP_FAILED},
        {Engine(EXTRACT_WRITE_FAILED, 112), SETUP_FAILED},
        {Engine(EXTRACT_NO_WINDOW), SETUP_FAILED},
        // The engine's result counts, whatever the setup noted beside it.
        {{EXTRACT_BAD_CRC, INSTALL_CANCELLED, 0}, SETUP_FAILED},
    };
    // Both flags are off here, for a run with dialogs and no restart; the next test varies them.
    for (const auto& c : cases)
        EXPECT_EQ(ExitCodeFor(c.outcome, false, false), c.code) << c.outcome.engine << " " << int(c.outcome.own);
}

TEST(ExitCodeFor, UnattendedRunsEndWithACodeForWhatAUserWouldHaveSeen) {
    // One outcome can have two codes because an unattended run has nobody to read a message: no
    // room is SETUP_FAILED with dialogs but SETUP_NO_ROOM without. Cancelling by a refused or
    // absent destination also turns into an error code, as no user is there to choose again. The
    // restart flag changes only a success: with EXTRACT_BAD_CRC it is ignored.
    const struct {
        InstallOutcome outcome;
        bool restartNeeded;
        SetupExitCode dialog, unattended;
    } cases[] = {
        {Own(INSTALL_NO_FAILURE), false, SETUP_INSTALLED, SETUP_INSTALLED},
        {Own(INSTALL_NO_FAILURE), true, SETUP_RESTART_NEEDED, SETUP_RESTART_NEEDED},
        // A restart only finishes an installation that succeeded.
        {Engine(EXTRACT_BAD_CRC), true, SETUP_FAILED, SETUP_FAILED},
        {Own(INSTALL_NO_ROOM), false, SETUP_FAILED, SETUP_NO_ROOM},
        {Own(INSTALL_NEWER_INSTALLED), false, SETUP_NEWER_INSTALLED, SETUP_NEWER_INSTALLED},
        {Own(INSTALL_COPIES_RUNNING), false, SETUP_COPY_RUNNING, SETUP_COPY_RUNNING},
        // A relative destination only /D= can give an unattended run.
        {Own(INSTALL_RELATIVE_DESTINATION), false, SETUP_CANCELLED, SETUP_BAD_COMMAND_LINE},
        {Own(INSTALL_DESTINATION_LINK), false, SETUP_CANCELLED, SETUP_FAILED},
        {Own(INSTALL_NO_DESTINATION), false, SETUP_CANCELLED, SETUP_FAILED},
        {Own(INSTALL_PLACE_FAILED, 32), false, SETUP_FAILED, SETUP_FAILED},
    };
    for (const auto& c : cases) {
        // The two calls differ only in the second argument, the unattended flag, so any difference
        // in code comes from that flag alone.
        EXPECT_EQ(ExitCodeFor(c.outcome, false, c.restartNeeded), c.dialog) << int(c.outcome.own);
        EXPECT_EQ(ExitCodeFor(c.outcome, true, c.restartNeeded), c.unattended) << int(c.outcome.own);
        // What a deployment tool is told unattended, nobody is shown.
        if (c.outcome.own == INSTALL_NEWER_INSTALLED || c.outcome.own == INSTALL_COPIES_RUNNING) {
            // Both functions must return 0, since a non-zero value from either would name a text
            // to show.
            EXPECT_EQ(FailureSystemError(c.outcome), 0u);
            EXPECT_EQ(FailureTextId(c.outcome), 0);
        }
    }
}

TEST(BuildSuccessMessage, GroupNameAndSuffixInEachLanguage) {
    // The suffix comes from each language's table and the group name stands before it unchanged.
    // The Italian text expects the single byte 0xE8 for the accented letter, so a table saved as
    // UTF-8, which needs two bytes for it, would fail here.
    const struct {
        const StringTable* table;
        const char* text;
    } cases[] = {
        {&StringTableUS, "Sample has been successfully installed."},
        {&StringTableDE, "Sample wurde erfolgreich installiert."},
        {&StringTableIT, "Sample \xE8 stato installato correttamente."},
    };
    for (const auto& c : cases) {
        char message[PATH_CAPACITY];
        EXPECT_EQ(BuildSuccessMessage(c.table, "Sample", message), 1);
        EXPECT_STREQ(message, c.text);
    }
    char message[PATH_CAPACITY];
    // The longest group name that still succeeds. The suffix is cut rather than refused: 249
    // characters and the nine of " has been" make 258.
    std::string group249(249, 'g');
    EXPECT_EQ(BuildSuccessMessage(&StringTableUS, group249.c_str(), message), 1);
    EXPECT_EQ(std::string(message), group249 + " has been");  // capacity 10: nine
    std::string group250(250, 'g');
    // One character more and the call returns 0. The buffer is not examined after that, so nothing
    // is promised here about its contents.
    EXPECT_EQ(BuildSuccessMessage(&StringTableUS, group250.c_str(), message), 0);
}

}  // namespace
