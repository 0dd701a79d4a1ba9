// Paths of the shortcuts, their working directories, the uninstaller and the
// Quick Launch folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "setup/core/shortcut_paths.h"
#include "text/strings.h"

namespace {

// Runs the path builders on literal Windows paths and compares whole results, among them drive
// roots, empty folders and capacities too small for the path. Built and Built2 turn a builder's
// output buffer into a string; the buffer starts uninitialised, so a builder has to terminate it
// on every path.
std::string Built(void (*build)(const char*, char*, uint32_t), const char* in, uint32_t capacity = LONG_PATH_CAPACITY) {
    char out[LONG_PATH_CAPACITY];
    build(in, out, capacity);
    return out;
}

std::string Built2(void (*build)(const char*, const char*, char*, uint32_t), const char* a, const char* b,
                   uint32_t capacity = LONG_PATH_CAPACITY) {
    char out[LONG_PATH_CAPACITY];
    build(a, b, out, capacity);
    return out;
}

TEST(ShortcutPaths, WorkingDirectoryAndUninstaller) {
    EXPECT_EQ(Built(BuildWorkingDirectory, "C:\\Dest\\Kedit.exe"), "C:\\Dest");
    // At a drive root the backslash stays, since "C:" alone means the current directory on that
    // drive.
    EXPECT_EQ(Built(BuildWorkingDirectory, "C:\\Kedit.exe"), "C:\\");
    EXPECT_EQ(Built(BuildUninstallerTarget, "C:\\Dest\\Kedit.exe"), "C:\\Dest\\UnInst.exe");
    EXPECT_EQ(Built(BuildUninstallerTarget, "C:\\Kedit.exe"), "C:\\UnInst.exe");
}

TEST(ShortcutPaths, GroupFolderAndLinks) {
    const char* programs = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
    const std::string group = std::string(programs) + "\\Sample";
    EXPECT_EQ(Built2(BuildGroupFolder, programs, "Sample"), group);
    EXPECT_EQ(Built2(BuildGroupFolder, "", "Sample"), "");
    // BuildGroupLinkPath takes its folder with the trailing backslash, BuildFolderLinkPath without
    // one.
    EXPECT_EQ(Built2(BuildGroupLinkPath, (group + "\\").c_str(), "Sample"), group + "\\Sample.lnk");
    EXPECT_EQ(Built2(BuildGroupLinkPath, (group + "\\").c_str(), "Uninstall"), group + "\\Uninstall.lnk");
    EXPECT_EQ(Built2(BuildFolderLinkPath, "C:\\Users\\u\\Desktop", "Sample"), "C:\\Users\\u\\Desktop\\Sample.lnk");
    EXPECT_EQ(Built2(BuildFolderLinkPath, "", "Sample"), "");
    // "C:\D\Sample" is 11 characters, so with the terminator it fills 12 and ".lnk" is cut off.
    EXPECT_EQ(Built2(BuildFolderLinkPath, "C:\\D", "Sample", 12), "C:\\D\\Sample");
}

TEST(QuickLaunchPath, BelowApplicationData) {
    char out[PATH_CAPACITY] = "junk";
    BuildQuickLaunchPath("C:\\Users\\u\\AppData\\Roaming", out, PATH_CAPACITY);
    EXPECT_STREQ(out, "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch");
    BuildQuickLaunchPath("", out, PATH_CAPACITY);
    EXPECT_STREQ(out, "");
    BuildQuickLaunchPath("C:\\x", out, 10);
    // Capacity 10 leaves nine characters and the terminator.
    EXPECT_STREQ(out, "C:\\x\\Micr");
}

}  // namespace
