// Bounded appends and the path helpers, as tables of cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/strings.h"

namespace {

// One append to a buffer that already holds start. The capacity counts the terminating zero, so 6
// leaves room for five characters.
struct AppendCase {
    const char* start;
    const char* src;
    uint32_t capacity;
    const char* expected;
    int result;
};

TEST(AppendBounded, FitsCutsOrRefuses) {
    const AppendCase cases[] = {
        {"abc", "de", 6, "abcde", APPEND_OK},   {"abc", "defg", 6, "abcde", APPEND_TRUNCATED},
        {"abc", "d", 4, "abc", APPEND_NO_ROOM}, {"abc", "d", 0, "abc", APPEND_OK},  // capacity 0: untouched
        {"abc", "", 4, "abc", APPEND_NO_ROOM},                                      // no room even for nothing
        {"", "", 1, "", APPEND_NO_ROOM},        {"", "x", 2, "x", APPEND_OK},
        {"", "xy", 2, "x", APPEND_TRUNCATED},   {"abcdef", "x", 4, "abcdef", APPEND_NO_ROOM},  // already over capacity
    };
    for (const AppendCase& c : cases) {
        char buffer[32] = {};
        strcpy(buffer, c.start);
        memset(buffer + strlen(c.start) + 1, 'Z', sizeof(buffer) - strlen(c.start) - 1);
        EXPECT_EQ(AppendBounded(buffer, c.src, c.capacity), c.result)
            << c.start << " + " << c.src << " cap " << c.capacity;
        EXPECT_STREQ(buffer, c.expected) << c.start << " + " << c.src;
        // Nothing is written at or past the capacity.
        if (c.capacity > strlen(c.start)) {
            for (uint32_t i = c.capacity; i < sizeof(buffer); ++i)
                ASSERT_EQ(buffer[i], 'Z') << "byte " << i << " written";
        }
    }
}

// Capacity 0 differs here from AppendBounded, which leaves the text alone. The three calls share
// one buffer, so each also shows that the text left by the call before is replaced, not extended.
TEST(CopyBounded, EmptiesEvenWithCapacityZero) {
    char buffer[8] = "old";
    EXPECT_EQ(CopyBounded(buffer, "new", 0), APPEND_OK);
    EXPECT_STREQ(buffer, "");
    // Five bytes hold four characters and the terminator.
    EXPECT_EQ(CopyBounded(buffer, "abcdefgh", 5), APPEND_TRUNCATED);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(CopyBounded(buffer, "xy", 8), APPEND_OK);
    EXPECT_STREQ(buffer, "xy");
}

// As in AppendCase, the capacity includes the terminating zero.
struct PathPartCase {
    const char* start;
    const char* part;
    uint32_t capacity;
    const char* expected;
    int result;
};

// A separator already at the end of the start is kept, be it a slash or a backslash, and one
// leading separator of the part is dropped. A backslash is put in only between two non-empty texts
// that lack one. In the cut case, capacity 12 holds 11 characters: seven of "C:\Dest", the
// separator and "fil".
TEST(AppendPathPart, OneSeparatorBetween) {
    const PathPartCase cases[] = {
        {"C:\\Dest", "\\file.txt", 260, "C:\\Dest\\file.txt", APPEND_OK},
        {"C:\\Dest\\", "file.txt", 260, "C:\\Dest\\file.txt", APPEND_OK},
        {"C:\\Dest/", "/file.txt", 260, "C:\\Dest/file.txt", APPEND_OK},
        {"", "x", 260, "x", APPEND_OK},
        {"C:\\Dest", "", 260, "C:\\Dest", APPEND_OK},
        {"C:\\Dest", "\\\\share", 260, "C:\\Dest\\\\share", APPEND_OK},  // only one dropped
        {"C:\\Dest", "file.txt", 12, "C:\\Dest\\fil", APPEND_TRUNCATED},
        {"abc", "d", 4, "abc", APPEND_NO_ROOM},  // full: no separator either
    };
    for (const PathPartCase& c : cases) {
        char buffer[260];
        strcpy(buffer, c.start);
        EXPECT_EQ(AppendPathPart(buffer, c.part, c.capacity), c.result) << c.start << c.part;
        EXPECT_STREQ(buffer, c.expected) << c.start << " + " << c.part;
    }
    char buffer[8] = "a";
    // A null part or a null buffer is accepted as nothing to do and reported as APPEND_OK.
    EXPECT_EQ(AppendPathPart(buffer, nullptr, 8), APPEND_OK);
    EXPECT_EQ(AppendPathPart(nullptr, "x", 8), APPEND_OK);
    EXPECT_STREQ(buffer, "a");
}

// An empty path stays empty, since a separator there would turn it into the root. "abc" needs
// capacity 5: three characters, the separator and the terminator.
TEST(AddTrailingSeparator, AddsOnlyWhereNeededAndFits) {
    const struct {
        const char* start;
        uint32_t capacity;
        const char* expected;
    } cases[] = {
        {"C:\\Dest", 260, "C:\\Dest\\"},
        {"C:\\Dest\\", 260, "C:\\Dest\\"},
        {"C:/Dest/", 260, "C:/Dest/"},
        {"", 260, ""},
        {"abc", 5, "abc\\"},
        {"abc", 4, "abc"},  // buffer full: unchanged
        {"abc", 0, "abc"},
    };
    for (const auto& c : cases) {
        // Smaller than the 260 passed as capacity, which works because the longest start has eight
        // characters and at most one is added. A longer case needs a larger buffer.
        char buffer[16];
        strcpy(buffer, c.start);
        AddTrailingSeparator(buffer, c.capacity);
        EXPECT_STREQ(buffer, c.expected) << c.start << " cap " << c.capacity;
    }
    // A registry value or environment text of 259 characters in 260 bytes.
    char full[PATH_CAPACITY];
    // Leaves just the last byte for the terminator, so the text fills the buffer completely.
    memset(full, 'a', PATH_CAPACITY - 1);
    full[PATH_CAPACITY - 1] = 0;
    AddTrailingSeparator(full, PATH_CAPACITY);
    EXPECT_EQ(strlen(full), PATH_CAPACITY - 1);
    // The length alone would not show a last character overwritten by a separator.
    EXPECT_EQ(full[PATH_CAPACITY - 2], 'a');
}

TEST(StripLastComponent, CutsAtLastSeparatorKeepingDriveRoot) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"C:\\WINDOWS", "C:\\"},
        {"C:\\", "C:\\"},
        {"D:\\OS\\WINNT", "D:\\OS"},
        {"file.txt", ""},
        {"\\file", ""},
        {"a/b", "a"},
        {"a\\b/c", "a\\b"},
        {"C:\\Dest\\", "C:\\Dest"},
        {"", ""},
        {"C:/x", "C:/"},
        {"xp\\Prog.exe", "xp"},
    };
    for (const auto& c : cases) {
        char buffer[64];
        strcpy(buffer, c.path);
        StripLastComponent(buffer);
        EXPECT_STREQ(buffer, c.expected) << c.path;
    }
}

// The offset equals the length when the path ends in a separator, as "dir\" gives 4, so it then
// points at the terminator and the name part is empty.
TEST(NamePartOffset, AfterLastSeparator) {
    const struct {
        const char* path;
        uint16_t offset;
    } cases[] = {
        {"xp\\Prog.exe", 3}, {"Prog.exe", 0}, {"dir\\", 4}, {"a/b\\c", 4}, {"", 0}, {"/", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(NamePartOffset(c.path), c.offset) << c.path;
}

TEST(CaseFolding, AsciiLettersOnly) {
    EXPECT_TRUE(EqualsIgnoreCase("file_id.diz", "FILE_ID.DIZ"));
    EXPECT_FALSE(EqualsIgnoreCase("FILE_ID.DIZ", "FILE_ID.DI"));
    EXPECT_FALSE(EqualsIgnoreCase("\xE4", "\xC4"));  // a/A umlaut are not folded
    EXPECT_TRUE(EqualsIgnoreCase("", ""));
    EXPECT_TRUE(EndsWithIgnoreCase("xp\\SETUP.inf", ".INF"));
    // A text shorter than the suffix cannot match; the comparison must not start before its
    // beginning.
    EXPECT_FALSE(EndsWithIgnoreCase("INF", ".INF"));
    EXPECT_TRUE(EndsWithIgnoreCase(".INF", ".inf"));
    // The brace is the character right after 'z' and must stay as it is. It also ends the hex
    // escape, which would swallow a following letter such as 'A'.
    char text[] = "abz\xE4{}ABZ";
    UpperCaseAscii(text);
    EXPECT_STREQ(text, "ABZ\xE4{}ABZ");
}

// A path ending in a separator has no name part, so the whole caption is kept instead of an empty
// one.
TEST(MessageCaptionPart, FileNameOfAPathOrWholeCaption) {
    EXPECT_STREQ(MessageCaptionPart("C:\\Setup\\Disk1\\Setup.exe"), "Setup.exe");
    EXPECT_STREQ(MessageCaptionPart("C:\\Setup\\"), "C:\\Setup\\");
    EXPECT_STREQ(MessageCaptionPart(""), "");
    EXPECT_STREQ(MessageCaptionPart("Title"), "Title");
    EXPECT_STREQ(MessageCaptionPart("a/b"), "b");
}

}  // namespace

namespace {

// Whether a destination lies in the programs folder (then it keeps that
// folder's protected access list; else the setup gives the folders it
// creates their own).
TEST(LiesInside, TheFolderItselfOrBelowIt) {
    // A shared prefix is not enough: the match must end at a separator or at the end of the path,
    // which keeps "C:\Program FilesX" outside. Case, the kind of slash and a trailing separator
    // make no difference. An empty folder contains nothing.
    const struct {
        const char* path;
        const char* folder;
        int inside;
    } cases[] = {
        {"C:\\Program Files\\Kelmora Notes", "C:\\Program Files", 1},
        {"c:/program files/Kelmora Notes/", "C:\\Program Files\\", 1},
        {"C:\\Program Files", "C:\\Program Files", 1},
        {"C:\\Program Files (x86)\\Kelmora Notes", "C:\\Program Files", 0},
        {"C:\\Program FilesX", "C:\\Program Files", 0},
        {"C:\\Kelmora Notes", "C:\\Program Files", 0},
        {"C:\\Kelmora Notes", "C:\\", 1},
        {"D:\\Program Files\\Kelmora Notes", "C:\\Program Files", 0},
        {"C:\\Prog", "C:\\Program Files", 0},
        {"C:\\Program Files\\x", "", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(LiesInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

}  // namespace
