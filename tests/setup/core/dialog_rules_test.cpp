// Edition items, the language column's width, centring and the fixed lists.
#include <gtest/gtest.h>

#include <string>

#include "setup/core/dialog_rules.h"
#include "setup/core/string_tables.h"

namespace {

// Checks the rules behind the setup dialog as plain calculations on texts and numbers, without a
// window. An edition source splits at its slash into a packed code and a label, a list column gets
// its width from the client area, scroll bar and DPI, and a window is centred by its origin.
// Further tests pin the fixed tables, whose order matters because items are reached by index.
TEST(ParseEditionSource, PrefixBecomesCodeLabelTheRest) {
    const struct {
        const char* source;
        int added;
        EditionCode code;
        const char* label;
    } cases[] = {
        {"9x/Classic-Edition (Windows 9x/ME)", 1, 0x7839, "Classic-Edition (Windows 9x/ME)"},
        {"xp/XP-Edition", 1, 0x7078, "XP-Edition"},
        {"abc/Three", 1, 0x636261, "Three"},
        {"/No prefix", 1, 0, "No prefix"},
        {"x/", 1, 'x', ""},
        {"abcd/Four", 0, 0, ""},
        {"No slash", 0, 0, ""},
        {"", 0, 0, ""},
    };
    for (const auto& c : cases) {
        char label[EDITION_SOURCE_CAPACITY] = "";
        // Preset to a value no row expects, so a code that was never written fails the comparison.
        EditionCode code = 0xDEAD;
        EXPECT_EQ(ParseEditionSource(c.source, label, &code), c.added) << c.source;
        if (!c.added) continue;
        EXPECT_EQ(code, c.code) << c.source;
        EXPECT_STREQ(label, c.label) << c.source;
    }
}

TEST(ParseEditionSource, LongSourceIsCutTo127Characters) {
    std::string source = "xp/" + std::string(200, 'L');
    char label[EDITION_SOURCE_CAPACITY];
    EditionCode code = 0;
    ASSERT_EQ(ParseEditionSource(source.c_str(), label, &code), 1);
    // The limit of 127 counts the prefix: 127 less the three characters of "xp/" leaves 124.
    EXPECT_EQ(std::string(label), std::string(124, 'L'));
}

TEST(EditionItems, SourcesAndPreselection) {
    EXPECT_STREQ(EditionSources[0], "9x/Classic-Edition (Windows 9x/ME)");
    EXPECT_STREQ(EditionSources[1], "xp/XP-Edition");
    // The result is an index into EditionSources, so reordering that table would preselect the
    // other edition.
    EXPECT_EQ(DefaultEditionIndex(1), 1);
    EXPECT_EQ(DefaultEditionIndex(0), 0);
}

TEST(ListColumnWidth, FillColumnTakesTheRest) {
    // 140 less the scroll bar's 16 and a margin of 4 gives 120; with 110 the same sum gives 90,
    // and the minimum of 100 applies.
    EXPECT_EQ(ListColumnWidth(LanguageColumns, 0, 140, 16, 96), 120);
    EXPECT_EQ(ListColumnWidth(LanguageColumns, 0, 110, 16, 96), 100);  // at least 100
    EXPECT_EQ(ListColumnWidth(LanguageColumns, 0, 0, 16, 96), 100);
    // A width of -1 marks the column that takes the rest, and a textId of 0 ends the array.
    const ListColumn mixed[] = {{1, 50, 0}, {2, -1, 0}, {3, 30, 1}, {0, 0, 0}};
    EXPECT_EQ(ListColumnWidth(mixed, 0, 400, 16, 96), 50);
    // 80 is the two fixed columns, 50 and 30; 20 is the scroll bar and the margin.
    EXPECT_EQ(ListColumnWidth(mixed, 1, 400, 16, 96), 400 - 80 - 20);
    EXPECT_EQ(ListColumnWidth(mixed, 2, 400, 16, 96), 30);
}

// The client and the scroll bar come in pixels at the display's DPI; the
// rule's own figures (the 4 pixels, the least width, fixed widths) scale.
TEST(ListColumnWidth, ScalesWithTheDisplay) {
    const struct {
        uint32_t dpi;
        int32_t client, scrollBar, expected;
    } rows[] = {
        {144, 210, 24, 210 - 24 - 6},  // 150 %
        {192, 280, 32, 280 - 32 - 8},  // 200 %
        {120, 175, 20, 175 - 20 - 5},  // 125 %
        {144, 150, 24, 150},           // at least 100 at 96 DPI
        {192, 100, 32, 200},
    };
    // The minimum scales too and may exceed the client: at 192 DPI a client of 100 still gives
    // 200.
    for (const auto& r : rows)
        EXPECT_EQ(ListColumnWidth(LanguageColumns, 0, r.client, r.scrollBar, r.dpi), r.expected) << r.dpi;
    const ListColumn mixed[] = {{1, 50, 0}, {2, -1, 0}, {3, 30, 1}, {0, 0, 0}};
    EXPECT_EQ(ListColumnWidth(mixed, 0, 600, 24, 144), 75);
    // At 150 % the fixed columns are 75 and 45, and the margin is 6, together 126; the scroll
    // bar's 24 is already in pixels and is not scaled again.
    EXPECT_EQ(ListColumnWidth(mixed, 1, 600, 24, 144), 600 - 126 - 24);
    EXPECT_EQ(ListColumnWidth(mixed, 2, 600, 24, 144), 45);
}

TEST(DialogLists, ColumnsMenuAndFixedLanguages) {
    EXPECT_EQ(LanguageColumns[0].textId, TEXT_LANGUAGE_COLUMN);
    EXPECT_EQ(LanguageColumns[0].width, -1);
    EXPECT_EQ(LanguageColumns[0].format, 0u);
    EXPECT_EQ(LanguageColumns[1].textId, 0);
    const uint16_t menu[] = {136, 137, 138, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ContextMenuIds[i], menu[i]);
    EXPECT_EQ(FixedLanguages[0].textId, 2001);
    // Codes are packed with the first letter in the low byte: 'U' is 0x55 and 'S' is 0x53.
    EXPECT_EQ(FixedLanguages[0].code, 0x5355u);
    EXPECT_EQ(FixedLanguages[1].textId, 2002);
    EXPECT_EQ(FixedLanguages[1].code, 0x4544u);
}

TEST(CenteredOrigin, HalvedRoundingDown) {
    EXPECT_EQ(CenteredOrigin(1024, 500), 262);
    EXPECT_EQ(CenteredOrigin(1025, 500), 262);
    EXPECT_EQ(CenteredOrigin(400, 500), -50);
    // Plain integer division of -101 by 2 would give -50, so the halving has to round down
    // explicitly.
    EXPECT_EQ(CenteredOrigin(400, 501), -51);  // towards minus infinity
}

}  // namespace
