// The install run's entry rules: edition folder, language suffix, INF files,
// target paths, the main program, and the texts it records.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/extract.h"
#include "setup/core/install_outcome.h"
#include "setup/core/install_plan.h"
#include "setup/core/install_records.h"
#include "setup/core/temporary_names.h"
#include "setup/core/state.h"
#include "setup/core/string_tables.h"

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
        {"xp/a.txt", "C:\\Dest\\a.txt"},         // no backslash: examined whole
        {"xp\\", ""},                            // no name part: nothing to write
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
        {"NUL.txt", ""},            // would open the device
        {"xp\\CON", ""},
        {"xp\\com1.log", ""},
        {"ReadMe.", ""},            // Windows would write 'ReadMe' instead
        {"ReadMe ", ""},
        {"Kedit.exe:stream", ""},   // would write a stream of Kedit.exe
        {"what?.txt", ""},
        {"NULL.txt", "C:\\Dest\\NULL.txt"},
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
        {"Prog_fr.txt", false},     // FR unchecked
        {"Prog_de.txt", true},      // DE checked
        {"xp\\Prog_fr.LNG", false},
        {"Prog_ru.txt", true},      // no RU item
        {"Prog_longer.txt", true},  // six characters: no code
        {"Prog_abcd.txt", true},    // four characters: looked up, not listed
        {"Help_fr.chm", false},     // the text before "_" is not compared
        {"Prog-fr.txt", true},
        {"Prog_FR", false},         // no dot: the rest is the code
        {"Prog_", true},            // empty code, not listed
        {"Prog", true},             // not longer than the base name
        {"Pro_fr.txt", true},       // "_" not at the base name's length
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
        {"Setup.inf", false}, {"xp\\Setup.INF", false}, {"a.inf", false},
        {".inf", true},  // four characters: no rules apply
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
        {258, "a", "<too long>"},          // the separator no longer fits
        {259, "a", "<too long>"},
        {250, "NUL.txt", "<skipped>"},     // skipped before its path is built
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

TEST(BuildTemporaryPath, NamesOfOursBesideTheTarget) {
    const struct {
        const char* target;
        TemporaryKind kind;
        uint32_t counter;
        const char* path;
    } cases[] = {
        {"C:\\Dest\\Kedit.exe", TEMPORARY_NEW, 0, "C:\\Dest\\~setupkit-new-0"},
        {"C:\\Dest\\Kedit.exe", TEMPORARY_BACKUP, 0x1F, "C:\\Dest\\~setupkit-old-1F"},
        {"C:\\Dest\\Kedit.exe", TEMPORARY_NEW, 0xFFF, "C:\\Dest\\~setupkit-new-FFF"},
        {"C:\\Dest\\Kedit.exe", TEMPORARY_BACKUP, 0xFFFFFFFF, "C:\\Dest\\~setupkit-old-FFFFFFFF"},
        {"C:\\a.txt", TEMPORARY_NEW, 10, "C:\\~setupkit-new-A"},
    };
    for (const auto& c : cases) {
        char path[PATH_CAPACITY] = "junk";
        EXPECT_EQ(BuildTemporaryPath(c.target, c.kind, c.counter, path, PATH_CAPACITY), 1);
        EXPECT_STREQ(path, c.path);
        EXPECT_EQ(IsInstallLeftoverName(path + NamePartOffset(path)), 1) << path;
    }
    // "~setupkit-new-0" is 15 characters: it fits beside a target only when
    // the folder leaves room for it.
    std::string target = std::string(243, 'd') + "\\a";
    char path[PATH_CAPACITY];
    EXPECT_EQ(BuildTemporaryPath(target.c_str(), TEMPORARY_NEW, 0xF, path, PATH_CAPACITY), 1);
    EXPECT_EQ(BuildTemporaryPath(target.c_str(), TEMPORARY_NEW, 0x10, path, PATH_CAPACITY), 0);
}

TEST(IsInstallLeftoverName, OnlyTheNamesOfOurTemporaryFiles) {
    const struct {
        const char* name;
        int leftover;
    } cases[] = {
        {"~setupkit-new-0", 1},
        {"~SETUPKIT-OLD-1f", 1},   // case as the file system keeps it
        {"~setupkit-old-FFFFFFFF", 1},
        {"~setupkit-new-", 0},     // no counter
        {"~setupkit-new-123456789", 0},  // more digits than a counter has
        {"~setupkit-new-1G", 0},
        {"~setupkit-nld-1", 0},    // neither kind
        {"~setupkit-new-1.txt", 0},
        {"~setupkit-new", 0},
        {"~0", 0},                 // the short names of before: anyone's
        {"setupkit-new-1", 0},
        {"ReadMe.txt", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(IsInstallLeftoverName(c.name), c.leftover) << c.name;
    // Never installed: a later run would delete it as a leftover.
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

TEST(UninstallEntry, KeyPathAndUninstallString) {
    char key[LONG_PATH_CAPACITY] = "junk";
    EXPECT_EQ(BuildUninstallKeyPath("Sample", key, LONG_PATH_CAPACITY), 1);
    EXPECT_STREQ(key, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sample");
    // An empty group name would name the Uninstall key itself.
    EXPECT_EQ(BuildUninstallKeyPath("", key, LONG_PATH_CAPACITY), 0);
    EXPECT_STREQ(key, "");

    // Quoted: without, Windows tries 'C:\\Program.exe' first.
    char path[LONG_PATH_CAPACITY];
    BuildUninstallString("C:\\Program Files\\Sample", path, LONG_PATH_CAPACITY);
    EXPECT_STREQ(path, "\"C:\\Program Files\\Sample\\UnInst.exe\"");
    BuildUninstallString("C:\\Dest\\", path, LONG_PATH_CAPACITY);
    EXPECT_STREQ(path, "\"C:\\Dest\\UnInst.exe\"");
    BuildUninstallString("C:\\", path, LONG_PATH_CAPACITY);
    EXPECT_STREQ(path, "\"C:\\UnInst.exe\"");
    // The longest destination keeps its uninstaller whole.
    std::string longest(259, 'd');
    BuildUninstallString(longest.c_str(), path, LONG_PATH_CAPACITY);
    EXPECT_EQ(std::string(path), "\"" + longest + "\\UnInst.exe\"");
    AddQuietSwitch(path, LONG_PATH_CAPACITY);
    EXPECT_EQ(std::string(path), "\"" + longest + "\\UnInst.exe\" /S");
}

TEST(InstallRecords, EstimatedSizeInWholeKiB) {
    const struct {
        uint64_t bytes;
        uint32_t kib;
    } cases[] = {{0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {uint64_t{1} << 40, 1u << 30},
                 {~uint64_t{0}, 0xFFFFFFFFu}};  // more than a DWORD holds: its most
    for (const auto& c : cases) EXPECT_EQ(EstimatedSizeKiB(c.bytes), c.kib) << c.bytes;
}

TEST(InstallRecords, InstallLocationKeyTheVendorsOrOurs) {
    char key[PATH_CAPACITY];
    BuildInstallLocationKey("", key, PATH_CAPACITY);
    EXPECT_STREQ(key, "Software\\Kelmora");
    BuildInstallLocationKey("Harbor Works", key, PATH_CAPACITY);
    EXPECT_STREQ(key, "Software\\Harbor Works");
    // What the uninstaller accepts from its data: keys made so, and no other.
    EXPECT_TRUE(IsInstallLocationKey("Software\\Kelmora"));
    EXPECT_TRUE(IsInstallLocationKey("Software\\Harbor Works"));
    for (const char* other : {"", "Software", "Software\\", "Software\\Microsoft\\Windows", "SOFTWARE\\Kelmora\\",
                              "Environment", "Software\\..", "Software\\Microsoft", "Software\\12345678901234567890123456789012"})
        EXPECT_FALSE(IsInstallLocationKey(other)) << other;
}

InstallOutcome Engine(ExtractResult result, uint32_t systemError = 0) {
    return {result, INSTALL_NO_FAILURE, systemError};
}
InstallOutcome Own(InstallFailure failure, uint32_t systemError = 0) {
    return {EXTRACT_OK, failure, systemError};
}

TEST(FailureSystemError, WhatAFailedRunShows) {
    const struct {
        InstallOutcome outcome;
        uint32_t shown;  // 0: text 3001
    } cases[] = {
        {Engine(EXTRACT_BAD_CRC, 0), 0},       // a damaged payload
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
    };
    for (const auto& c : cases)
        EXPECT_EQ(FailureSystemError(c.outcome), c.shown)
            << c.outcome.engine << " " << c.outcome.own << " " << c.outcome.systemError;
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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FailureSystemError(c.outcome), 0u) << c.outcome.engine << " " << c.outcome.own;
        EXPECT_EQ(FailureTextId(c.outcome), c.text) << c.outcome.engine << " " << c.outcome.own;
    }
}

TEST(BuildSuccessMessage, GroupNameAndSuffixInEachLanguage) {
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
    std::string group249(249, 'g');
    EXPECT_EQ(BuildSuccessMessage(&StringTableUS, group249.c_str(), message), 1);
    EXPECT_EQ(std::string(message), group249 + " has been");  // capacity 10: nine
    std::string group250(250, 'g');
    EXPECT_EQ(BuildSuccessMessage(&StringTableUS, group250.c_str(), message), 0);
}

}  // namespace
