// The plan of one entry: edition folder, language suffix, INF files, names
// Windows cannot hold, target paths, the main program; the room an entry
// takes, and the user's choices the plan reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "setup/core/install_plan.h"
#include "setup/core/state.h"

namespace {

// The language list of US, DE, FR and IT, with FR unticked; the plans'
// languages, and the main program as the install run takes it.
struct Fixture {
    SetupState state;
    InstallChoices choices;
    LanguageCode unticked[1] = {PackCode("FR", 2)};
    std::vector<LanguageCode> languages;
    char mainProgram[PATH_CAPACITY] = "";

    Fixture(const char* edition, const char* base) {
        ResetSetupState(&state);
        strcpy(state.languageBaseName, base);
        memset(&choices, 0, sizeof(choices));
        SetEditionCode(&choices, PackCode(edition, 3));
        strcpy(choices.destination, "C:\\Dest");
        choices.uncheckedLanguages = unticked;
        choices.uncheckedCount = 1;
    }
    // "" when skipped, "<too long>" when the path does not fit, else the
    // target path.
    std::string Plan(const char* name) {
        char target[PATH_CAPACITY] = "untouched";
        const EntryPlan plan = PlanInstallEntry(&state, &choices, name, target);
        if (plan.language) languages.push_back(plan.language);
        switch (plan.decision) {
        case PLAN_SKIP: return "";
        case PLAN_TOO_LONG: return "<too long>";
        default: TakeMainProgram(mainProgram, plan.mainProgram, target); return target;
        }
    }
};

TEST(PlanInstallEntry, EditionFilter) {
    const struct {
        const char* name;
        const char* target;
    } cases[] = {
        {"xp\\Prog.exe", "C:\\Dest\\Prog.exe"},
        {"9x\\Prog.exe", ""},
        {"XP\\Prog.dll", "C:\\Dest\\Prog.dll"},  // case ignored
        {"xp\\sub\\a.txt", ""},                  // deeper folders never pass
        {"ReadMe.txt", "C:\\Dest\\ReadMe.txt"},  // top level: every edition
        {"xpx\\a.txt", ""},
        {"\\a.txt", ""},
        {"xp/a.txt", "C:\\Dest\\a.txt"},  // no backslash: examined whole
        {"xp\\", ""},                     // no name part: nothing to write
        {"xp\\..", ""},
        {"xp\\.", ""},
    };
    for (const auto& c : cases) {
        Fixture f("xp", "Prog");
        EXPECT_EQ(f.Plan(c.name), c.target) << c.name;
    }
}

TEST(PlanInstallEntry, NamesWindowsTreatsSpeciallyAreSkipped) {
    const struct {
        const char* name;
        const char* target;
    } cases[] = {
        {"NUL.txt", ""},  // would open the device
        {"xp\\CON", ""},         {"xp\\com1.log", ""},
        {"ReadMe.", ""},                                    // Windows would write 'ReadMe' instead
        {"ReadMe ", ""},         {"Kedit.exe:stream", ""},  // would write a stream of Kedit.exe
        {"what?.txt", ""},       {"NULL.txt", "C:\\Dest\\NULL.txt"},
        {"xp\\Con.txt.bak", ""},
    };
    for (const auto& c : cases) {
        Fixture f("xp", "Prog");
        EXPECT_EQ(f.Plan(c.name), c.target) << c.name;
    }
    Fixture f("xp", "Prog");
    f.Plan("K.exe.");  // never the main program either
    EXPECT_STREQ(f.mainProgram, "");
}

TEST(PlanInstallEntry, LanguageFilter) {
    const struct {
        const char* name;
        bool installed;
    } cases[] = {
        {"Prog_fr.txt", false},  // FR unchecked
        {"Prog_de.txt", true},   // DE checked
        {"xp\\Prog_fr.LNG", false},
        {"Prog_ru.txt", true},      // no RU item
        {"Prog_longer.txt", true},  // six characters: no code
        {"Prog_abcd.txt", true},    // four characters: looked up, not listed
        {"Help_fr.chm", false},     // the text before "_" is not compared
        {"Prog-fr.txt", true},
        {"Prog_FR", false},    // no dot: the rest is the code
        {"Prog_", true},       // empty code, not listed
        {"Prog", true},        // not longer than the base name
        {"Pro_fr.txt", true},  // "_" not at the base name's length
    };
    for (const auto& c : cases) {
        Fixture f("xp", "Prog");
        EXPECT_EQ(!f.Plan(c.name).empty(), c.installed) << c.name;
    }
}

TEST(PlanInstallEntry, LanguageCodesAskedUpperCased) {
    Fixture f("xp", "Prog");
    f.Plan("Prog_fr.txt");
    f.Plan("Prog_abcd.txt");
    f.Plan("Prog_longer.txt");
    const std::vector<LanguageCode> asked = {PackCode("FR", 2), PackCode("ABCD", 4)};
    EXPECT_EQ(f.languages, asked);
}

TEST(PlanInstallEntry, EmptyBaseNameFiltersLeadingUnderscore) {
    Fixture f("xp", "");
    EXPECT_EQ(f.Plan("_fr.txt"), "");
    EXPECT_EQ(f.Plan("Prog_fr.txt"), "C:\\Dest\\Prog_fr.txt");
}

TEST(PlanInstallEntry, NoListKeepsEveryLanguage) {
    Fixture f("xp", "Prog");
    f.choices.uncheckedLanguages = nullptr;
    f.choices.uncheckedCount = 0;
    char target[PATH_CAPACITY];
    EXPECT_EQ(PlanInstallEntry(&f.state, &f.choices, "Prog_fr.txt", target).decision, PLAN_INSTALL);
}

TEST(PlanInstallEntry, InfFilesNeverInstalledOtherDescriptorsAre) {
    const struct {
        const char* name;
        bool installed;
    } cases[] = {
        {"Setup.inf", false},  {"xp\\Setup.INF", false},
        {"a.inf", false},      {".inf", true},  // four characters: no rules apply
        {"FILE_ID.DIZ", true}, {"xp\\Prog_de.LNG", true},
    };
    for (const auto& c : cases) {
        Fixture f("xp", "Prog");
        EXPECT_EQ(!f.Plan(c.name).empty(), c.installed) << c.name;
    }
}

TEST(PlanInstallEntry, MainProgram) {
    const struct {
        std::vector<const char*> names;
        const char* main;
    } cases[] = {
        {{"Kedit.exe", "kview.exe"}, "C:\\Dest\\Kedit.exe"},
        {{"kview.exe", "Kedit.exe"}, "C:\\Dest\\Kedit.exe"},
        {{"kview.exe", "kother.exe"}, "C:\\Dest\\kview.exe"},
        {{"Kedit.exe", "Ktool.exe"}, "C:\\Dest\\Ktool.exe"},
        {{"K.EXE"}, "C:\\Dest\\K.EXE"},
        {{"xp\\Kedit.EXE"}, "C:\\Dest\\Kedit.EXE"},
        {{"Kedit.exe.bak"}, ""},
        {{"9x\\Kedit.exe"}, ""},  // other edition: never met
        {{"Prog.exe", "edit.exe"}, ""},
        {{".exe"}, ""},
    };
    for (const auto& c : cases) {
        Fixture f("xp", "Prog");
        for (const char* name : c.names) f.Plan(name);
        EXPECT_STREQ(f.mainProgram, c.main) << c.names[0];
    }
}

TEST(PlanInstallEntry, APathThatDoesNotFitIsNeverCut) {
    // Before, the entry was written under the cut name 'd...d\Kedit.ex',
    // where another entry could meet it, and became the main program so.
    const struct {
        size_t destination;
        const char* name;
        const char* outcome;  // "" for the full path
    } cases[] = {
        {249, "Kedit.exe", ""},            // 249 + 1 + 9 = 259 characters
        {250, "Kedit.exe", "<too long>"},  // 260
        {257, "a", ""},
        {258, "a", "<too long>"},  // the separator no longer fits
        {259, "a", "<too long>"},
        {250, "NUL.txt", "<skipped>"},  // skipped before its path is built
    };
    for (const auto& c : cases) {
        Fixture f("xp", "Prog");
        std::string destination(c.destination, 'd');
        strcpy(f.choices.destination, destination.c_str());
        std::string outcome = f.Plan(c.name);
        std::string expected = c.outcome[0] ? c.outcome : destination + "\\" + c.name;
        if (expected == "<skipped>") expected = "";
        EXPECT_EQ(outcome, expected) << c.destination << " " << c.name;
        EXPECT_EQ(f.mainProgram[0] != 0, outcome == destination + "\\Kedit.exe");
    }
}

TEST(PlanInstallEntry, NamesOfOurTemporaryFilesAreNeverInstalled) {
    // A later run would delete such a file as a leftover.
    Fixture f("xp", "Prog");
    EXPECT_EQ(f.Plan("~setupkit-new-3"), "");
    EXPECT_EQ(f.Plan("xp\\~setupkit-old-3"), "");
}

TEST(SpaceForFile, WholeClustersAtLeastOne) {
    const struct {
        uint32_t size;
        uint64_t space;
    } cases[] = {{0, 4096}, {1, 4096}, {4096, 4096}, {4097, 8192}, {0x7FFFFFFF, 0x80000000ull}};
    for (const auto& c : cases) EXPECT_EQ(SpaceForFile(c.size), c.space) << c.size;
}

TEST(IsLanguageUnticked, TheSnapshotOfTheList) {
    LanguageCode unchecked[] = {PackCode("FR", 2), PackCode("IT", 2)};
    InstallChoices choices = {};
    EXPECT_EQ(IsLanguageUnticked(&choices, PackCode("FR", 2)), 0);  // no list: every language stays
    choices.uncheckedLanguages = unchecked;
    choices.uncheckedCount = 2;
    EXPECT_EQ(IsLanguageUnticked(&choices, PackCode("FR", 2)), 1);
    EXPECT_EQ(IsLanguageUnticked(&choices, PackCode("IT", 2)), 1);
    EXPECT_EQ(IsLanguageUnticked(&choices, PackCode("US", 2)), 0);
    Fixture f("xp", "Prog");
    f.choices.uncheckedLanguages = unchecked;
    f.choices.uncheckedCount = 2;
    char target[PATH_CAPACITY];
    EXPECT_EQ(PlanInstallEntry(&f.state, &f.choices, "Prog_it.txt", target).decision, PLAN_SKIP);
    EXPECT_EQ(PlanInstallEntry(&f.state, &f.choices, "Prog_de.txt", target).decision, PLAN_INSTALL);
}

TEST(SetEditionCode, FourBytesTerminated) {
    InstallChoices choices;
    memset(&choices, 'Z', sizeof(choices));
    SetEditionCode(&choices, 0x7078);
    EXPECT_STREQ(choices.editionCode, "xp");
    SetEditionCode(&choices, 0x44434241);  // a fourth character is dropped
    EXPECT_STREQ(choices.editionCode, "ABC");
    EXPECT_EQ(choices.destination[0], 'Z');
}

}  // namespace
