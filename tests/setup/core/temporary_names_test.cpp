// The install run's temporary and backup names, and what a later run or the
// uninstaller takes for a leftover of a killed run.
#include <gtest/gtest.h>

#include <string>

#include "setup/core/temporary_names.h"
#include "text/strings.h"

namespace {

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
        {"~setupkit-new-0", 1},         {"~SETUPKIT-OLD-1f", 1},             // case as the file system keeps it
        {"~setupkit-old-FFFFFFFF", 1},  {"~setupkit-new-", 0},               // no counter
        {"~setupkit-new-123456789", 0},                                      // more digits than a counter has
        {"~setupkit-new-1G", 0},        {"~setupkit-nld-1", 0},              // neither kind
        {"~setupkit-new-1.txt", 0},     {"~setupkit-new", 0},    {"~0", 0},  // the short names of before: anyone's
        {"setupkit-new-1", 0},          {"ReadMe.txt", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(IsInstallLeftoverName(c.name), c.leftover) << c.name;
}

}  // namespace
