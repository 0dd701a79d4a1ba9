// The texts a successful install records: the uninstall entry's key and
// commands, its size, and the install location's key.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "setup/core/install_records.h"
#include "text/strings.h"

namespace {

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
    } cases[] = {{0, 0},
                 {1, 1},
                 {1024, 1},
                 {1025, 2},
                 {uint64_t{1} << 40, 1u << 30},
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
    for (const char* other :
         {"", "Software", "Software\\", "Software\\Microsoft\\Windows", "SOFTWARE\\Kelmora\\", "Environment",
          "Software\\..", "Software\\Microsoft", "Software\\12345678901234567890123456789012"})
        EXPECT_FALSE(IsInstallLocationKey(other)) << other;
}

}  // namespace
