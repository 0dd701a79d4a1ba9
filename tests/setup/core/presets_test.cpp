// What a run starts with: the command line's choices over the previous
// installation's and the defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/core/command_line.h"
#include "setup/core/presets.h"

namespace {

SetupCommandLine Line(const char* arguments) {
    SetupCommandLine line;
    EXPECT_EQ(ParseSetupCommandLine(arguments, &line), COMMAND_LINE_OK) << arguments;
    return line;
}

TEST(ApplyLanguageChoice, TicksExactlyTheNamedLanguages) {
    const LanguageCode offered[] = {PackCode("US", 2), PackCode("DE", 2), PackCode("FR", 2), PackCode("IT", 2)};
    const struct {
        const char* arguments;
        std::vector<bool> chosen;
    } cases[] = {
        {"", {true, false, true, false}},  // no /LANG=: as the list had them
        {"/LANG=de,it", {false, true, false, true}},
        {"/LANG=FR", {false, false, true, false}},
        {"/LANG=ALL", {true, true, true, true}},
    };
    for (const auto& c : cases) {
        bool chosen[4] = {true, false, true, false};
        char offending[5];
        const SetupCommandLine line = Line(c.arguments);
        EXPECT_TRUE(ApplyLanguageChoice(&line, offered, 4, chosen, offending)) << c.arguments;
        EXPECT_EQ(std::vector<bool>(chosen, chosen + 4), c.chosen) << c.arguments;
    }
    // A code the product does not offer is no choice: the whole line is
    // refused, and nothing changed.
    bool chosen[4] = {true, true, true, true};
    char offending[5];
    const SetupCommandLine line = Line("/LANG=DE,ES");
    EXPECT_FALSE(ApplyLanguageChoice(&line, offered, 4, chosen, offending));
    EXPECT_STREQ(offending, "ES");
    EXPECT_EQ(std::vector<bool>(chosen, chosen + 4), std::vector<bool>(4, true));
}

int Edition(const char* arguments, bool isNtPlatform) {
    const SetupCommandLine line = Line(arguments);
    return PresetEditionIndex(&line, isNtPlatform);
}

TEST(PresetEditionIndex, TheNamedEditionElseTheSystems) {
    EXPECT_EQ(Edition("", true), 1);   // xp on the NT family
    EXPECT_EQ(Edition("", false), 0);  // 9x on Windows 9x/ME
    EXPECT_EQ(Edition("/EDITION=9x", true), 0);
    EXPECT_EQ(Edition("/EDITION=XP", false), 1);
}

TEST(PresetShortcuts, NewInstallationsGetThemAllAnEarlierOneNone) {
    const uint8_t all = SHORTCUT_START_MENU | SHORTCUT_DESKTOP | SHORTCUT_QUICK_LAUNCH;
    const struct {
        const char* arguments;
        bool earlier, quickLaunchAllowed;
        uint8_t shortcuts;
    } cases[] = {
        {"", false, true, all},
        {"", false, false, SHORTCUT_START_MENU | SHORTCUT_DESKTOP},  // no Quick Launch folder, or /S
        {"", true, true, 0},
        {"/SHORTCUTS=desktop", true, true, SHORTCUT_DESKTOP},
        {"/SHORTCUTS=none", false, true, 0},
        {"/SHORTCUTS=quicklaunch,startmenu", false, false, SHORTCUT_START_MENU},
    };
    for (const auto& c : cases) {
        const SetupCommandLine line = Line(c.arguments);
        EXPECT_EQ(PresetShortcuts(&line, c.earlier, c.quickLaunchAllowed), c.shortcuts)
            << c.arguments << " " << c.earlier << " " << c.quickLaunchAllowed;
    }
}

}  // namespace
