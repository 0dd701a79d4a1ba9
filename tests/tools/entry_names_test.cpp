/*
 * Checks how MakeRelativeOutputPath sorts stored entry names into those it refuses, with the
 * reason, and those it turns into relative paths of the host, and how DisplayName makes a name
 * printable.
 */
#include <gtest/gtest.h>

#include "tools/entry_names.h"

// Parts made of dots and spaces, such as "..." and ". .", are refused like "..", whereas dots
// around a real name, as in "..name..", are accepted below.
TEST(EntryNames, UnsafeNamesAreRefused) {
    struct Case {
        const char* stored;
        NameCheck check;
    };
    const Case cases[] = {
        {"\\etc\\passwd", NAME_ABSOLUTE},
        {"/etc/passwd", NAME_ABSOLUTE},
        {"C:\\Windows\\x.dll", NAME_ABSOLUTE},
        {"c:relative", NAME_ABSOLUTE},
        {"..\\up.txt", NAME_PARENT},
        {"a\\..\\..\\up.txt", NAME_PARENT},
        {"a\\...\\b", NAME_PARENT},
        {"a\\. .\\b", NAME_PARENT},
        {"a\\file.txt:stream", NAME_BAD_CHARACTER},
        {"tab\there", NAME_BAD_CHARACTER},
        {"what?", NAME_BAD_CHARACTER},
        {"", NAME_EMPTY},
        {".\\.", NAME_EMPTY},
    };
    for (const Case& c : cases) {
        // A refusal must leave the output string as it was.
        std::string out = "untouched";
        EXPECT_EQ(MakeRelativeOutputPath(c.stored, &out), c.check) << c.stored;
        EXPECT_EQ(out, "untouched") << c.stored;
    }
}

// Parts that are empty or a single dot are dropped, so doubled and trailing separators vanish.
TEST(EntryNames, SafeNamesBecomeHostPaths) {
#ifdef _WIN32
    const char sep = '\\';
#else
    const char sep = '/';
#endif
    struct Case {
        std::string stored, expected;
    };
    const Case cases[] = {
        {"a\\b\\c.txt", std::string("a") + sep + "b" + sep + "c.txt"},
        {".\\a\\.\\b", std::string("a") + sep + "b"},
        {"a\\\\b", std::string("a") + sep + "b"},
        {"..name..", "..name.."},
        {"dir\\", "dir"},
    };
    for (const Case& c : cases) {
        std::string out;
        ASSERT_EQ(MakeRelativeOutputPath(c.stored, &out), NAME_OK) << c.stored;
        EXPECT_EQ(out, c.expected);
    }
#ifndef _WIN32
    // Windows-1252 names become UTF-8 file names.
    std::string out;
    // Byte 0x80 tells Windows-1252 from Latin-1: it is the euro sign, E2 82 AC in UTF-8, not a
    // control character.
    ASSERT_EQ(MakeRelativeOutputPath("\xE4pfel \x80.txt", &out), NAME_OK);
    EXPECT_EQ(out, "\xC3\xA4pfel \xE2\x82\xAC.txt");
#endif
    EXPECT_EQ(DisplayName("bell\a"), "bell?");
}
