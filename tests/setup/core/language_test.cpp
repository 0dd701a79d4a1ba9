// Interface language from the system's language id, packed codes, the
// state record and the list's check-state arithmetic.
#include <gtest/gtest.h>

#include <cstring>

#include "setup/core/dialog_rules.h"
#include "setup/core/interface_language.h"
#include "setup/core/packed_codes.h"
#include "setup/core/state.h"
#include "setup/core/string_tables.h"

namespace {

TEST(LanguageCodeForId, ChoiceTable) {
    const struct {
        uint16_t id;
        const char* code;
    } cases[] = {
        {0x0407, "DE"}, {0x0807, "DE"}, {0x0C07, "DE"}, {0x1007, "DE"},
        {0x1407, "DE"}, {0x0410, "IT"}, {0x0810, "IT"}, {0x0409, "US"},  // English, United States
        {0x0809, "US"},                                                  // English, United Kingdom
        {0x040C, "US"},                                                  // French
        {0x0C0A, "US"},                                                  // Spanish
        {0x0007, "US"},  // German without sublanguage: the full id counts
        {0x1807, "US"},  // no such German sublanguage in the table
        {0x0000, "US"}, {0xFFFF, "US"},
    };
    for (const auto& c : cases) {
        char code[4] = {'x', 'x', 'x', 'x'};
        LanguageCodeForId(c.id, code);
        EXPECT_STREQ(code, c.code) << std::hex << c.id;
        EXPECT_EQ(code[3], 'x') << "writes three bytes only";
    }
}

TEST(SelectLanguage, FromSystemLanguage) {
    const struct {
        uint16_t id;
        const StringTable* table;
    } cases[] = {
        {0x0C07, &StringTableDE}, {0x1407, &StringTableDE}, {0x0810, &StringTableIT},
        {0x0409, &StringTableUS}, {0x040C, &StringTableUS}, {0x0C0A, &StringTableUS},
    };
    for (const auto& c : cases) {
        SetupState state;
        ResetSetupState(&state);
        SelectLanguage(&state, c.id);
        EXPECT_EQ(state.stringTable, c.table) << std::hex << c.id;
        EXPECT_STREQ(state.language, TableLanguageCode(c.table));
    }
}

TEST(SelectLanguage, PresetLanguageWinsCaseInsensitively) {
    const struct {
        const char* language;
        const StringTable* table;
    } cases[] = {
        {"it", &StringTableIT},
        {"De", &StringTableDE},
        {"FR", &StringTableUS},
        {"US", &StringTableUS},
    };
    for (const auto& c : cases) {
        SetupState state;
        ResetSetupState(&state);
        strcpy(state.language, c.language);
        SelectLanguage(&state, 0x0407);  // ignored: a language is set already
        EXPECT_EQ(state.stringTable, c.table) << c.language;
        EXPECT_STREQ(state.language, c.language);
    }
    EXPECT_EQ(FindStringTable("xx"), nullptr);
    EXPECT_EQ(FindStringTable("us"), &StringTableUS);
}

TEST(SetupState, ResetClearsAndSetsDefaultCaption) {
    SetupState state;
    memset(&state, 0x5A, sizeof(state));
    ResetSetupState(&state);
    EXPECT_EQ(DefaultCaption, state.caption);
    EXPECT_STREQ(state.caption, "");
    EXPECT_EQ(state.stringTable, nullptr);
    EXPECT_EQ(state.icon, nullptr);
    EXPECT_STREQ(state.archivePath, "");
    static_assert(sizeof(state.productId) == 4 && sizeof(state.groupName) == 32 && sizeof(state.windowClass) == 32 &&
                      sizeof(state.languageBaseName) == 32 && sizeof(state.archivePath) == 260 &&
                      sizeof(state.caption) == 4 && sizeof(state.language) == 4,
                  "field widths");
}

TEST(PackCode, TextOrderLowByteFirst) {
    EXPECT_EQ(PackCode("US", 2), LANGUAGE_US);
    EXPECT_EQ(PackCode("DE", 2), LANGUAGE_DE);
    EXPECT_EQ(PackCode("9x", 2), 0x7839u);
    EXPECT_EQ(PackCode("xp", 2), 0x7078u);
    EXPECT_EQ(PackCode("US", 9), LANGUAGE_US);     // stops at the terminator
    EXPECT_EQ(PackCode("ABCDE", 9), 0x44434241u);  // four bytes at most
    EXPECT_EQ(PackCode("ABC", 0), 0u);
    char text[5];
    UnpackCode(0x5246, text);
    EXPECT_STREQ(text, "FR");
    UnpackCode(0x44434241, text);
    EXPECT_STREQ(text, "ABCD");
}

TEST(LanguageStates, CheckedUncheckedInverted) {
    EXPECT_TRUE(IsLanguageChosen(LANGUAGE_CHECKED_STATE));
    EXPECT_FALSE(IsLanguageChosen(LANGUAGE_UNCHECKED_STATE));
    EXPECT_TRUE(IsLanguageChosen(0));              // no image: counts as chosen
    EXPECT_TRUE(IsLanguageChosen(0x3000 | 0x2));   // other images and bits
    EXPECT_FALSE(IsLanguageChosen(0x1000 | 0x3));  // selection bits do not matter
    EXPECT_EQ(InvertedLanguageState(LANGUAGE_UNCHECKED_STATE), LANGUAGE_CHECKED_STATE);
    EXPECT_EQ(InvertedLanguageState(LANGUAGE_CHECKED_STATE), LANGUAGE_UNCHECKED_STATE);
    EXPECT_EQ(InvertedLanguageState(0), LANGUAGE_UNCHECKED_STATE);
}

}  // namespace
