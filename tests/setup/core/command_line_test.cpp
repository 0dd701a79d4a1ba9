// The setup's command line: each option bare, quoted as a whole and in its
// value; /D= taking the rest of the line; and every way a command line is
// refused, with the word the usage message names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/core/command_line.h"

namespace {

SetupCommandLine Parsed(const char* arguments) {
    SetupCommandLine line;
    EXPECT_EQ(ParseSetupCommandLine(arguments, &line), COMMAND_LINE_OK) << arguments << ": " << line.offending;
    return line;
}

TEST(SetupCommandLine, NothingIsTheDialogAlone) {
    for (const char* arguments : {"", "   ", "\t"}) {
        const SetupCommandLine line = Parsed(arguments);
        EXPECT_FALSE(line.silent || line.passive || line.usage || line.allowDowngrade);
        EXPECT_FALSE(line.hasDestination || line.hasEdition || line.hasLanguages || line.hasShortcuts || line.hasLog);
        EXPECT_FALSE(IsUnattended(&line));
    }
}

TEST(SetupCommandLine, SwitchesInAnyCaseAndOrder) {
    const SetupCommandLine line = Parsed("/passive /allowDowngrade /s");
    EXPECT_TRUE(line.silent);
    EXPECT_TRUE(line.passive);
    EXPECT_TRUE(line.allowDowngrade);
    EXPECT_TRUE(IsUnattended(&line));
    EXPECT_TRUE(Parsed("/?").usage);
    const SetupCommandLine passive = Parsed("/PASSIVE");
    EXPECT_TRUE(IsUnattended(&passive));
}

TEST(SetupCommandLine, TheDestinationIsTheRestOfTheLine) {
    const struct {
        const char* arguments;
        const char* destination;
    } cases[] = {
        {"/S /D=C:\\Tools\\Product", "C:\\Tools\\Product"},
        {"/S /D=C:\\My Tools\\X  ", "C:\\My Tools\\X"},             // blanks inside; those at the end go
        {"/d=C:\\Program Files\\A /S", "C:\\Program Files\\A /S"},  // all of it: /D= comes last
        {"\"/D=C:\\My Tools\\X\"", "C:\\My Tools\\X"},              // quoted as a whole
        {"/D=\"C:\\My Tools\\X\"", "C:\\My Tools\\X"},              // its value quoted
        {"/S \"/D=\\\\server\\share\\x\"", "\\\\server\\share\\x"},
    };
    for (const auto& c : cases) {
        const SetupCommandLine line = Parsed(c.arguments);
        EXPECT_TRUE(line.hasDestination) << c.arguments;
        EXPECT_STREQ(line.destination, c.destination) << c.arguments;
    }
}

TEST(SetupCommandLine, ValuesBareOrQuoted) {
    for (const char* arguments : {"/LOG=C:\\setup.log", "\"/LOG=C:\\setup.log\"", "/LOG=\"C:\\setup.log\""}) {
        const SetupCommandLine line = Parsed(arguments);
        EXPECT_TRUE(line.hasLog);
        EXPECT_STREQ(line.logPath, "C:\\setup.log") << arguments;
    }
    EXPECT_STREQ(Parsed("\"/LOG=C:\\setup log.txt\" /S").logPath, "C:\\setup log.txt");
    EXPECT_STREQ(Parsed("/LOG=\"C:\\setup log.txt\" /S").logPath, "C:\\setup log.txt");
    EXPECT_STREQ(Parsed("/LOG=C:\\\"setup log\".txt").logPath,
                 "C:\\setup log.txt");  // quotes within, as Windows reads them

    // The edition box's items, in its order.
    EXPECT_EQ(Parsed("/EDITION=9x").editionIndex, 0);
    EXPECT_EQ(Parsed("/edition=XP").editionIndex, 1);
    EXPECT_EQ(Parsed("\"/EDITION=xp\"").editionIndex, 1);

    const SetupCommandLine languages = Parsed("/LANG=de,Fr,IT");
    ASSERT_EQ(languages.languageCount, 3u);
    EXPECT_EQ(languages.languages[0], PackCode("DE", 2));
    EXPECT_EQ(languages.languages[1], PackCode("FR", 2));
    EXPECT_EQ(languages.languages[2], PackCode("IT", 2));
    EXPECT_FALSE(languages.allLanguages);
    EXPECT_TRUE(Parsed("/LANG=all").allLanguages);

    const struct {
        const char* arguments;
        uint8_t shortcuts;
    } shortcuts[] = {
        {"/SHORTCUTS=none", 0},
        {"/SHORTCUTS=desktop", SHORTCUT_DESKTOP},
        {"/SHORTCUTS=StartMenu,QuickLaunch", SHORTCUT_START_MENU | SHORTCUT_QUICK_LAUNCH},
        {"/SHORTCUTS=\"startmenu,desktop,quicklaunch\"",
         SHORTCUT_START_MENU | SHORTCUT_DESKTOP | SHORTCUT_QUICK_LAUNCH},
    };
    for (const auto& c : shortcuts) {
        const SetupCommandLine line = Parsed(c.arguments);
        EXPECT_TRUE(line.hasShortcuts) << c.arguments;
        EXPECT_EQ(line.shortcuts, c.shortcuts) << c.arguments;
    }
}

TEST(SetupCommandLine, RefusedWithTheWordAtFault) {
    const struct {
        const char* arguments;
        CommandLineError error;
        const char* word;
    } cases[] = {
        {"/quiet", COMMAND_LINE_UNKNOWN, "/quiet"},
        {"/S /X", COMMAND_LINE_UNKNOWN, "/X"},
        {"S", COMMAND_LINE_UNKNOWN, "S"},
        {"/S extra", COMMAND_LINE_UNKNOWN, "extra"},
        {"-S", COMMAND_LINE_UNKNOWN, "-S"},
        {"/S /s", COMMAND_LINE_REPEATED, "/s"},
        {"/LOG=a /LOG=b", COMMAND_LINE_REPEATED, "/LOG=b"},
        {"/S=1", COMMAND_LINE_BAD_VALUE, "/S=1"},
        {"/LOG", COMMAND_LINE_BAD_VALUE, "/LOG"},
        {"/LOG=", COMMAND_LINE_BAD_VALUE, "/LOG="},
        {"/LOG=\"C:\\a b", COMMAND_LINE_BAD_VALUE, "/LOG=\"C:\\a b"},  // no closing quote
        {"/D=", COMMAND_LINE_BAD_VALUE, "/D="},
        {"/EDITION=nt", COMMAND_LINE_BAD_VALUE, "/EDITION=nt"},
        {"/EDITION=", COMMAND_LINE_BAD_VALUE, "/EDITION="},
        {"/LANG=DE,", COMMAND_LINE_BAD_VALUE, "/LANG=DE,"},
        {"/LANG=DE,DE", COMMAND_LINE_BAD_VALUE, "/LANG=DE,DE"},
        {"/LANG=GERMAN", COMMAND_LINE_BAD_VALUE, "/LANG=GERMAN"},
        {"/LANG=D-E", COMMAND_LINE_BAD_VALUE, "/LANG=D-E"},
        {"/SHORTCUTS=desktop,desktop", COMMAND_LINE_BAD_VALUE, "/SHORTCUTS=desktop,desktop"},
        {"/SHORTCUTS=taskbar", COMMAND_LINE_BAD_VALUE, "/SHORTCUTS=taskbar"},
        {"/SHORTCUTS=none,desktop", COMMAND_LINE_BAD_VALUE, "/SHORTCUTS=none,desktop"},
        {"\"/D=C:\\x\" /S", COMMAND_LINE_NOT_LAST, "/S"},
        {"/D=\"C:\\x\" /S", COMMAND_LINE_NOT_LAST, "/S"},
    };
    for (const auto& c : cases) {
        SetupCommandLine line;
        EXPECT_EQ(ParseSetupCommandLine(c.arguments, &line), c.error) << c.arguments;
        EXPECT_STREQ(line.offending, c.word) << c.arguments;
    }
}

TEST(SkipProgramName, QuotedOrNot) {
    EXPECT_STREQ(SkipProgramName("\"C:\\My Downloads\\Setup.exe\" /S"), "/S");
    EXPECT_STREQ(SkipProgramName("Setup.exe   /S /D=C:\\a b"), "/S /D=C:\\a b");
    EXPECT_STREQ(SkipProgramName("Setup.exe"), "");
    EXPECT_STREQ(SkipProgramName("\"Setup.exe"), "");
}

}  // namespace
