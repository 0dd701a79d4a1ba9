// Names Windows treats specially: which name parts the install run skips,
// and which group names and product ids the setup accepts.
#include <gtest/gtest.h>

#include <cstring>

#include "setup/core/name_rules.h"

namespace {

TEST(CheckNamePart, WhatWindowsCannotHoldAsAFile) {
    const struct {
        const char* name;
        int problem;
    } cases[] = {
        {"Kedit.exe", NAMEPART_OK},
        {"ReadMe", NAMEPART_OK},
        {".profile", NAMEPART_OK},
        {" leading blank", NAMEPART_OK},
        {"CONSOLE.txt", NAMEPART_OK},  // longer than the device name
        {"COM10", NAMEPART_OK},
        {"COM0", NAMEPART_OK},
        {"LPT", NAMEPART_OK},
        {"NULL", NAMEPART_OK},
        {"x.NUL", NAMEPART_OK},         // the text before the first dot decides
        {"\xE4rger.txt", NAMEPART_OK},  // Windows-1252 letters are fine
        {"", NAMEPART_EMPTY},
        {".", NAMEPART_EMPTY},
        {"..", NAMEPART_EMPTY},
        {"...", NAMEPART_TRAILING_DOT},
        {"readme.", NAMEPART_TRAILING_DOT},  // Windows would write 'readme'
        {"readme ", NAMEPART_TRAILING_DOT},
        {"CON", NAMEPART_DEVICE},
        {"prn", NAMEPART_DEVICE},
        {"Aux.h", NAMEPART_DEVICE},
        {"NUL.txt", NAMEPART_DEVICE},
        {"nul.tar.gz", NAMEPART_DEVICE},
        {"NUL .txt", NAMEPART_DEVICE},  // blanks before the dot do not count
        {"COM1", NAMEPART_DEVICE},
        {"com9.log", NAMEPART_DEVICE},
        {"LPT1", NAMEPART_DEVICE},
        {"LPT\xB9", NAMEPART_DEVICE},      // superscript one
        {"COM\xB3.txt", NAMEPART_DEVICE},  // superscript three
        {"CONIN$", NAMEPART_DEVICE},
        {"conout$.x", NAMEPART_DEVICE},
        {"a:b", NAMEPART_FORBIDDEN},  // would write a stream of file 'a'
        {"what?", NAMEPART_FORBIDDEN},
        {"a*", NAMEPART_FORBIDDEN},
        {"<x>", NAMEPART_FORBIDDEN},
        {"pipe|", NAMEPART_FORBIDDEN},
        {"quote\"", NAMEPART_FORBIDDEN},
        {"tab\tname", NAMEPART_FORBIDDEN},
        {"a\\b", NAMEPART_FORBIDDEN},
        {"a/b", NAMEPART_FORBIDDEN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckNamePart(c.name, static_cast<uint32_t>(strlen(c.name))), c.problem) << c.name;
    // Only the given length is looked at.
    EXPECT_EQ(CheckNamePart("NUL\\rest", 3), NAMEPART_DEVICE);
    EXPECT_EQ(CheckNamePart("ab.", 2), NAMEPART_OK);
}

TEST(CheckGroupName, ARelativePathOfUsableNames) {
    const struct {
        const char* group;
        int problem;
    } cases[] = {
        {"", NAMEPART_OK},  // no group
        {"Sample Editor", NAMEPART_OK},
        {"Vendor\\Sample", NAMEPART_OK},
        {"Vendor/Sample", NAMEPART_OK},
        {"..", NAMEPART_EMPTY},
        {"..\\..\\Windows", NAMEPART_EMPTY},
        {"Vendor\\..\\..\\Windows", NAMEPART_EMPTY},
        {"\\Sample", NAMEPART_EMPTY},  // a leading separator
        {"\\\\server\\share", NAMEPART_EMPTY},
        {"Vendor\\\\Sample", NAMEPART_EMPTY},
        {"Sample\\", NAMEPART_EMPTY},
        {"Vendor\\.\\Sample", NAMEPART_EMPTY},
        {"C:\\Windows", NAMEPART_FORBIDDEN},  // a drive
        {"C:Sample", NAMEPART_FORBIDDEN},
        {"Acme: Notes", NAMEPART_FORBIDDEN},
        {"Sample?", NAMEPART_FORBIDDEN},
        {"Vendor\\CON", NAMEPART_DEVICE},
        {"Sample.", NAMEPART_TRAILING_DOT},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckGroupName(c.group), c.problem) << c.group;
}

TEST(CheckProductId, ASingleUsableNameOrNone) {
    EXPECT_EQ(CheckProductId(""), NAMEPART_OK);
    EXPECT_EQ(CheckProductId("SE7"), NAMEPART_OK);
    EXPECT_EQ(CheckProductId("a\\b"), NAMEPART_FORBIDDEN);
    EXPECT_EQ(CheckProductId(".."), NAMEPART_EMPTY);
    EXPECT_EQ(CheckProductId("AUX"), NAMEPART_DEVICE);
}

TEST(CheckVendorName, OneKeyNameBelowSoftwareOrNone) {
    const struct {
        const char* vendor;
        int problem;
    } cases[] = {
        {"", NAMEPART_OK},
        {"Harbor Works", NAMEPART_OK},
        {"1234567890123456789012345678901", NAMEPART_OK},         // 31 characters
        {"12345678901234567890123456789012", NAMEPART_TOO_LONG},  // 32
        {"Harbor\\Works", NAMEPART_FORBIDDEN},
        {"Harbor/Works", NAMEPART_FORBIDDEN},
        {"Harbor\tWorks", NAMEPART_FORBIDDEN},
        {"..", NAMEPART_EMPTY},
        {"Harbor ", NAMEPART_TRAILING_DOT},
        {"CON", NAMEPART_DEVICE},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckVendorName(c.vendor), c.problem) << c.vendor;
    for (const char* windows : {"Microsoft", "classes", "Policies", "WOW6432NODE"})
        EXPECT_TRUE(IsWindowsSoftwareKey(windows)) << windows;
    for (const char* vendor : {"Microsoft Games", "Kelmora", ""}) EXPECT_FALSE(IsWindowsSoftwareKey(vendor)) << vendor;
}

}  // namespace
