#include "setup/silent_run_win32.h"

#include "engine/memory.h"
#include "setup/core/destination.h"
#include "setup/core/dialog_rules.h"
#include "setup/core/presets.h"
#include "setup/core/state.h"
#include "setup/destination_win32.h"
#include "setup/edition_combo_win32.h"
#include "setup/install_run_win32.h"
#include "setup/prescan_win32.h"
#include "setup/win32/log_win32.h"
#include "setup/win32/paths_win32.h"
#include "text/strings.h"

namespace {

// The languages the dialog's list would hold, without a list: the two fixed
// ones, then each one a language file offers, in the pre-scan's order.
constexpr uint32_t LANGUAGE_CAPACITY = 64;
struct OfferedLanguages {
    LanguageCode codes[LANGUAGE_CAPACITY];
    bool chosen[LANGUAGE_CAPACITY];
    uint32_t count;
};

void Offer(OfferedLanguages* languages, LanguageCode code) {
    for (uint32_t i = 0; i < languages->count; ++i)
        if (languages->codes[i] == code) return;
    if (languages->count == LANGUAGE_CAPACITY) return;
    languages->codes[languages->count] = code;
    languages->chosen[languages->count++] = true;
}

void OfferFromFile(void* context, const LanguageFileInfo* language) {
    Offer(static_cast<OfferedLanguages*>(context), language->code);
}

// The list's side of MarkInstalledLanguages.
int Count(void* context) { return static_cast<int>(static_cast<OfferedLanguages*>(context)->count); }
LanguageCode CodeAt(void* context, int index) { return static_cast<OfferedLanguages*>(context)->codes[index]; }
void Uncheck(void* context, int index) { static_cast<OfferedLanguages*>(context)->chosen[index] = false; }

// The unticked languages into the choices (AllocZeroed, as the dialog's).
bool KeepUnticked(const OfferedLanguages* languages, InstallChoices* choices) {
    choices->uncheckedLanguages = static_cast<LanguageCode*>(AllocZeroed(sizeof(LanguageCode) * LANGUAGE_CAPACITY));
    if (!choices->uncheckedLanguages) return false;
    for (uint32_t i = 0; i < languages->count; ++i)
        if (!languages->chosen[i]) choices->uncheckedLanguages[choices->uncheckedCount++] = languages->codes[i];
    return true;
}

void Ignore(void*, const char*) {}
void IgnoreProgress(void*, uint32_t) {}

}  // namespace

SetupExitCode RunSilently() {
    const SetupCommandLine* line = &g_state->commandLine;
    OfferedLanguages languages = {};
    Offer(&languages, LANGUAGE_US);
    Offer(&languages, LANGUAGE_DE);
    const RunStart start = StartRun({nullptr, OfferFromFile, nullptr, &languages});
    if (start != RUN_START_READY) return start == RUN_START_BUSY ? SETUP_ANOTHER_RUNNING : SETUP_FAILED;

    InstallJob job = {};
    InstallChoices* choices = &job.choices;
    PresetDestination(choices->destination);
    const bool earlier = choices->destination[0] && !PathMissing(choices->destination);
    if (earlier) {
        const LanguageListAccess access = {Count, CodeAt, Uncheck, &languages};
        MarkInstalledLanguages(g_state, RealDestinationSystem(), &access, choices->destination);
    }
    char offending[5];
    if (!ApplyLanguageChoice(line, languages.codes, languages.count, languages.chosen, offending)) {
        LogFormat("/LANG=: %s is not offered", offending);
        return SETUP_BAD_COMMAND_LINE;
    }
    char label[EDITION_SOURCE_CAPACITY];
    EditionCode edition = 0;
    ParseEditionSource(EditionSources[PresetEditionIndex(line, IsNtPlatform())], label, &edition);
    SetEditionCode(choices, edition);
    // No user's profile is needed: no Quick Launch, whose folder is one.
    if (line->shortcuts & SHORTCUT_QUICK_LAUNCH) LogLine("No Quick Launch under /S");
    const uint8_t shortcuts = PresetShortcuts(line, earlier, false);
    choices->startMenu = shortcuts & SHORTCUT_START_MENU;
    choices->desktopIcon = shortcuts & SHORTCUT_DESKTOP;
    choices->unattended = true;
    choices->allowDowngrade = line->allowDowngrade;
    if (!choices->destination[0]) job.outcome.own = INSTALL_NO_DESTINATION;
    if (!KeepUnticked(&languages, choices)) job.outcome.own = INSTALL_NO_MEMORY;

    // Nothing is asked: the listener only hears.
    static constexpr InstallListener listener = {
        .writing = Ignore,
        .progress = IgnoreProgress,
        .replaceNewer = nullptr,
        .retryRunningCopies = nullptr,
        .context = nullptr,
    };
    InstallOutcome outcome = CheckInstallJob(&job, &listener);
    if (!RunFailed(outcome)) outcome = RunInstallJob(&job, &listener);
    FreeAndClear(&choices->uncheckedLanguages);
    LogInstallOutcome(outcome, job.restartNeeded);
    return ExitCodeFor(outcome, true, job.restartNeeded);
}
