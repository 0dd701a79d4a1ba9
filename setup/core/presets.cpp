/*
 * Works out a run's starting choices from the command line, with a default or the present choice
 * wherever a switch is absent. The functions share no state and can be called in any order.
 * ApplyLanguageChoice alone can fail.
 */
#include "setup/core/presets.h"

#include "setup/core/dialog_rules.h"

bool ApplyLanguageChoice(const SetupCommandLine* line, const LanguageCode* codes, uint32_t count, bool* chosen,
                         char* offending) {
    offending[0] = 0;
    if (!line->hasLanguages) return true;
    for (uint32_t i = 0; i < line->languageCount; ++i) {
        bool offered = false;
        for (uint32_t j = 0; j < count; ++j) offered |= codes[j] == line->languages[i];
        if (!offered) {
            UnpackCode(line->languages[i], offending);
            return false;
        }
    }
    // Reached once each named code has been found among the offered ones, so a refused command
    // line leaves chosen untouched.
    for (uint32_t j = 0; j < count; ++j) {
        chosen[j] = line->allLanguages;
        for (uint32_t i = 0; i < line->languageCount; ++i) chosen[j] |= codes[j] == line->languages[i];
    }
    return true;
}

int PresetEditionIndex(const SetupCommandLine* line, bool isNtPlatform) {
    return line->hasEdition ? line->editionIndex : DefaultEditionIndex(isNtPlatform);
}

uint8_t PresetShortcuts(const SetupCommandLine* line, bool earlierInstallation, bool quickLaunchAllowed) {
    uint8_t shortcuts = line->hasShortcuts    ? line->shortcuts
                        : earlierInstallation ? 0
                                              : SHORTCUT_START_MENU | SHORTCUT_DESKTOP | SHORTCUT_QUICK_LAUNCH;
    // Comes last so that it also clears a Quick Launch bit that /SHORTCUTS= asked for.
    if (!quickLaunchAllowed) shortcuts &= static_cast<uint8_t>(~SHORTCUT_QUICK_LAUNCH);
    return shortcuts;
}
