// The setup program's system-facing parts on the real Win32 API (run under
// Wine): shell links, the registry records, the stubs' manifest and the
// interface language. The Win32 helpers below them: win32/helpers_test.cpp.
#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/resource_ids.h"
#include "setup/core/interface_language.h"
#include "setup/core/state.h"
#include "setup/core/string_tables.h"
#include "setup/destination_win32.h"
#include "setup/dialog_win32.h"
#include "setup/install_records_win32.h"
#include "setup/shortcuts_win32.h"
#include "setup/win32/paths_win32.h"
#include "support/setup_support_win32.h"
#include "text/strings.h"

namespace {

std::string ShellFolderPath(int csidl) {
    char path[260];
    GetSpecialFolderPath(csidl, path);
    return path;
}

}  // namespace

// ---- Shell links

TEST(CreateShortcut, WritesTargetWorkingDirectoryAndShowCommand) {
    TempDir dir;
    const std::string link = dir.File("Sample.lnk");
    EXPECT_EQ(CreateShortcut(link.c_str(), "C:\\Dest\\Kedit.exe", "C:\\Dest"), S_OK);
    ShortcutInfo info = ReadShortcut(link);
    ASSERT_TRUE(info.loaded);
    EXPECT_EQ(info.target, "C:\\Dest\\Kedit.exe");
    EXPECT_EQ(info.workingDirectory, "C:\\Dest");
    EXPECT_EQ(info.storedShowCommand, SW_SHOW);
    EXPECT_TRUE(info.showCommand == SW_SHOWNORMAL || info.showCommand == SW_SHOW) << info.showCommand;
}

TEST(CreateShortcut, AFaultInTheShellIsAFailure) {
    // The link object reads the target through a pointer that points
    // nowhere; the guard ends the call, and it is no success. Before, the
    // result after a caught fault was S_OK.
    TempDir dir;
    const std::string link = dir.File("Sample.lnk");
    EXPECT_TRUE(FAILED(CreateShortcut(link.c_str(), reinterpret_cast<const char*>(16), "C:\\Dest")));
    EXPECT_FALSE(FileExists(link));
}

TEST(CreateShortcut, ReportsTheFailureOfSave) {
    TempDir dir;
    const std::string link = dir.File("missing\\Sample.lnk");
    EXPECT_TRUE(FAILED(CreateShortcut(link.c_str(), "C:\\Dest\\Kedit.exe", "C:\\Dest")));
    EXPECT_FALSE(FileExists(link));
}

class ShellShortcuts : public ::testing::Test {
protected:
    void SetUp() override {
        CopyBounded(state->groupName, SAMPLE_GROUP, sizeof state->groupName);
        programs = ShellFolderPath(SETUP_CSIDL_COMMON_PROGRAMS);
        if (programs.empty()) programs = ShellFolderPath(SETUP_CSIDL_PROGRAMS);
        group = programs + "\\" + SAMPLE_GROUP;
        desktopLink = DesktopPath() + "\\" + SAMPLE_GROUP + ".lnk";
        char quick[512];
        GetQuickLaunchPath(quick, sizeof quick);
        quickLaunch = quick;
        RemovePath(group);
    }
    void TearDown() override {
        RemovePath(group);
        RemovePath(desktopLink);
        RemovePath(quickLaunch + "\\" + SAMPLE_GROUP + ".lnk");
    }
    SetupStateScope state;
    std::string programs, group, desktopLink, quickLaunch;
};

TEST_F(ShellShortcuts, StartMenuGroupHoldsProgramAndUninstaller) {
    ASSERT_FALSE(programs.empty());
    CreateStartMenuGroup("C:\\Dest\\Kedit.exe");
    ShortcutInfo program = ReadShortcut(group + "\\" + SAMPLE_GROUP + ".lnk");
    ASSERT_TRUE(program.loaded);
    EXPECT_EQ(program.target, "C:\\Dest\\Kedit.exe");
    EXPECT_EQ(program.workingDirectory, "C:\\Dest");
    EXPECT_EQ(program.storedShowCommand, SW_SHOW);
    ShortcutInfo uninstall = ReadShortcut(group + "\\Uninstall.lnk");
    ASSERT_TRUE(uninstall.loaded);
    EXPECT_EQ(uninstall.target, "C:\\Dest\\UnInst.exe");
    EXPECT_EQ(uninstall.workingDirectory, "C:\\Dest");
    // An existing group folder is used again.
    CreateStartMenuGroup("C:\\Other\\Kedit.exe");
    EXPECT_EQ(ReadShortcut(group + "\\" + SAMPLE_GROUP + ".lnk").target, "C:\\Other\\Kedit.exe");
}

TEST_F(ShellShortcuts, ProgramInADriveRootWorksFromThatRoot) {
    CreateStartMenuGroup("C:\\Kedit.exe");
    EXPECT_EQ(ReadShortcut(group + "\\" + SAMPLE_GROUP + ".lnk").workingDirectory, "C:\\");
    ShortcutInfo uninstall = ReadShortcut(group + "\\Uninstall.lnk");
    EXPECT_EQ(uninstall.target, "C:\\UnInst.exe");
    EXPECT_EQ(uninstall.workingDirectory, "C:\\");
}

TEST_F(ShellShortcuts, GroupBelowAMissingFolderIsNotMade) {
    CopyBounded(state->groupName, "SetupkitNoVendor\\Sample", sizeof state->groupName);
    CreateStartMenuGroup("C:\\Dest\\Kedit.exe");
    EXPECT_NE(PathMissing((programs + "\\SetupkitNoVendor").c_str()), 0);
}

TEST_F(ShellShortcuts, DesktopAndQuickLaunchLinks) {
    CreateDesktopShortcut("C:\\Dest\\Kedit.exe", SAMPLE_GROUP);
    ShortcutInfo desktop = ReadShortcut(desktopLink);
    ASSERT_TRUE(desktop.loaded);
    EXPECT_EQ(desktop.target, "C:\\Dest\\Kedit.exe");
    EXPECT_EQ(desktop.workingDirectory, "C:\\Dest");
    EXPECT_EQ(desktop.storedShowCommand, SW_SHOW);

    const bool existed = !PathMissing(quickLaunch.c_str());
    if (!existed) {
        ASSERT_EQ(CreateDirectoryChain(quickLaunch.c_str()), DIRCHAIN_OK);
    }
    CreateQuickLaunchShortcut("C:\\Dest\\Kedit.exe", SAMPLE_GROUP);
    ShortcutInfo quick = ReadShortcut(quickLaunch + "\\" + SAMPLE_GROUP + ".lnk");
    ASSERT_TRUE(quick.loaded);
    EXPECT_EQ(quick.target, "C:\\Dest\\Kedit.exe");
    EXPECT_EQ(quick.workingDirectory, "C:\\Dest");
    if (!existed) RemovePath(quickLaunch);
}

// ---- Registry records

class RegistryRecords : public ::testing::Test {
protected:
    SetupStateScope state;
    TestRegistry registry;
    const std::string uninstallKey =
        std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + SAMPLE_GROUP;
};

TEST_F(RegistryRecords, InstallLocationIsStoredUnderTheProductId) {
    CopyBounded(state->productId, SAMPLE_ID, sizeof state->productId);
    WriteInstallLocation("C:\\Program Files\\Sample");
    EXPECT_EQ(ReadRegistryString(registry.user(), "Software\\Kelmora", SAMPLE_ID), "C:\\Program Files\\Sample");
}

// A vendor's own key keeps the location; the setup's stays untouched.
TEST_F(RegistryRecords, InstallLocationGoesUnderTheVendorsKey) {
    CopyBounded(state->productId, SAMPLE_ID, sizeof state->productId);
    CopyBounded(state->vendor, "Harbor Works", sizeof state->vendor);
    WriteInstallLocation("C:\\Program Files\\Sample");
    EXPECT_EQ(ReadRegistryString(registry.user(), "Software\\Harbor Works", SAMPLE_ID), "C:\\Program Files\\Sample");
    EXPECT_FALSE(RegistryKeyExists(registry.user(), "Software\\Kelmora"));
    char out[260];
    GetDefaultDestination(state.operator->(), RealDestinationSystem(), out, sizeof out);
    EXPECT_STREQ(out, "C:\\Program Files\\Sample");
}

TEST_F(RegistryRecords, NoProductIdNoInstallLocation) {
    WriteInstallLocation("C:\\Program Files\\Sample");
    EXPECT_FALSE(RegistryKeyExists(registry.user(), "Software\\Kelmora"));
}

TEST_F(RegistryRecords, UninstallEntryWhatTheListOfProgramsShows) {
    CopyBounded(state->groupName, SAMPLE_GROUP, sizeof state->groupName);
    CopyBounded(state->productVersion, "3.0", sizeof state->productVersion);
    CopyBounded(state->company, "Kelmora Software", sizeof state->company);
    CopyBounded(state->aboutUrl, "https://example.com/notes", sizeof state->aboutUrl);
    CopyBounded(state->helpUrl, "https://example.com/notes/help", sizeof state->helpUrl);
    // 3 KiB and one byte: 4 KiB.
    WriteUninstallEntry("C:\\Program Files\\Sample", "C:\\Program Files\\Sample\\Kedit.exe", 3 * 1024 + 1);
    const struct {
        const char* value;
        const char* data;
    } expected[] = {
        {"DisplayName", SAMPLE_GROUP},
        // Quoted: unquoted, Windows would try "C:\\Program.exe" first.
        {"UninstallString", "\"C:\\Program Files\\Sample\\UnInst.exe\""},
        {"QuietUninstallString", "\"C:\\Program Files\\Sample\\UnInst.exe\" /S"},
        {"InstallLocation", "C:\\Program Files\\Sample"},
        {"DisplayVersion", "3.0"},
        {"DisplayIcon", "C:\\Program Files\\Sample\\Kedit.exe"},
        {"Publisher", "Kelmora Software"},
        {"URLInfoAbout", "https://example.com/notes"},
        {"HelpLink", "https://example.com/notes/help"},
        {"EstimatedSize", "dword:4"},
        {"NoModify", "dword:1"},
        {"NoRepair", "dword:1"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(ReadRegistryString(registry.machine(), uninstallKey, e.value), e.data) << e.value;
    EXPECT_EQ(RegistryValueCount(registry.machine(), uninstallKey), 12);

    // An installation without a version, a main program, a company or
    // links: those values go rather than stay from the earlier installation.
    state->productVersion[0] = 0;
    state->company[0] = 0;
    state->aboutUrl[0] = 0;
    state->helpUrl[0] = 0;
    WriteUninstallEntry("D:\\Sample", "", 0);
    EXPECT_EQ(ReadRegistryString(registry.machine(), uninstallKey, "InstallLocation"), "D:\\Sample");
    for (const char* gone : {"DisplayVersion", "DisplayIcon", "Publisher", "URLInfoAbout", "HelpLink"})
        EXPECT_EQ(ReadRegistryString(registry.machine(), uninstallKey, gone), "<missing>") << gone;
    EXPECT_EQ(ReadRegistryString(registry.machine(), uninstallKey, "EstimatedSize"), "dword:0");
    EXPECT_EQ(RegistryValueCount(registry.machine(), uninstallKey), 7);
}

TEST_F(RegistryRecords, EmptyGroupWritesNothingIntoTheUninstallKey) {
    WriteUninstallEntry("C:\\Program Files\\Sample", "C:\\Program Files\\Sample\\Kedit.exe", 0);
    // Not even the Uninstall key itself is made, let alone given values.
    EXPECT_FALSE(RegistryKeyExists(registry.machine(), "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
}

TEST_F(RegistryRecords, DefaultDestinationPrefersTheStoredLocation) {
    CopyBounded(state->productId, SAMPLE_ID, sizeof state->productId);
    CopyBounded(state->groupName, "Sample", sizeof state->groupName);
    WriteRegistryString(registry.machine(), "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                        "D:\\Programs");
    char out[260];
    GetDefaultDestination(state.operator->(), RealDestinationSystem(), out, sizeof out);
    EXPECT_STREQ(out, "D:\\Programs\\Sample");

    // Stored by an earlier run: taken exactly, even though it does not exist.
    WriteInstallLocation("X:\\Gone\\Elsewhere");
    GetDefaultDestination(state.operator->(), RealDestinationSystem(), out, sizeof out);
    EXPECT_STREQ(out, "X:\\Gone\\Elsewhere");
}

// The previous location comes from the machine-wide uninstall entry the
// setup wrote before the per-user value, which any program of the user can
// change; a relative one is not offered.
TEST_F(RegistryRecords, DefaultDestinationTakesTheMachinesEntryFirst) {
    CopyBounded(state->productId, SAMPLE_ID, sizeof state->productId);
    CopyBounded(state->groupName, "Sample", sizeof state->groupName);
    WriteInstallLocation("E:\\Changed\\By\\The\\User");
    WriteUninstallEntry("D:\\Sample", "", 0);
    char out[260];
    GetDefaultDestination(state.operator->(), RealDestinationSystem(), out, sizeof out);
    EXPECT_STREQ(out, "D:\\Sample");
    WriteUninstallEntry("Sample", "", 0);
    GetDefaultDestination(state.operator->(), RealDestinationSystem(), out, sizeof out);
    EXPECT_STREQ(out, "E:\\Changed\\By\\The\\User");
}

TEST_F(RegistryRecords, DefaultDestinationFallsBackToTheEnvironment) {
    CopyBounded(state->groupName, "Sample", sizeof state->groupName);
    char programFiles[260] = {};
    GetEnvironmentVariableA("ProgramFiles", programFiles, sizeof programFiles);
    char out[260];
    GetDefaultDestination(state.operator->(), RealDestinationSystem(), out, sizeof out);
    if (programFiles[0]) {
        EXPECT_EQ(std::string(out), std::string(programFiles) + "\\Sample");
    } else {
        EXPECT_NE(std::string(out).find("\\Sample"), std::string::npos);
    }
}

// ---- The stubs' manifest

TEST(Manifest, BothStubsAskForAdministratorRightsAndNameTheirWindows) {
    // Windows raises a 32-bit program named like an installer by guessing,
    // never a 64-bit one nor one named 'AcmeNotes-2.5.exe': unraised, the
    // setup could not create its folder below Program Files and wrote no
    // uninstall entry. User account control itself does not exist under
    // Wine; what it reads does. Without supportedOS ids Windows runs the
    // program with the compatibility behaviour of Windows Vista; without
    // DPI awareness it stretches a bitmap of the dialog, blurred, on any
    // display scaled above 100 %.
    const struct {
        const char* stub;
        const char* architecture;
        bool ownArchitecture;  // the reader takes manifests of this process's kind only
    } stubs[] = {{SETUP_STUB_X64, "amd64", sizeof(void*) == 8}, {SETUP_STUB_X86, "x86", sizeof(void*) == 4}};
    for (const auto& s : stubs) {
        SCOPED_TRACE(s.stub);
        if (!FileExists(s.stub)) GTEST_SKIP() << s.stub << " is not built (make win32 win64)";
        EXPECT_EQ(ManifestText(s.stub), OurManifest(s.architecture, "5.1.0.0", "Setup.exe"));
        if (!s.ownArchitecture) continue;
        DWORD uiAccess = 1;
        EXPECT_EQ(RunLevelOf(s.stub, &uiAccess), ACTCTX_RUN_LEVEL_REQUIRE_ADMIN);
        EXPECT_EQ(uiAccess, 0u);
        ExpectEverySupportedOs(s.stub);
        ExpectPerMonitorAware(s.stub);
    }
}

// ---- Interface language

// CTest runs this program under the C locale, and again under German and
// Italian ones, and names the language each must choose.
TEST(InterfaceLanguage, FollowsTheSystemDefaultLanguage) {
    const char* wanted = getenv("SETUPKIT_EXPECT_LANGUAGE");
    ASSERT_NE(wanted, nullptr) << "SETUPKIT_EXPECT_LANGUAGE names the language this run's locale chooses";
    SetupStateScope state("");  // keep the system's choice
    EXPECT_STREQ(state->language, wanted);
    EXPECT_STREQ(TableLanguageCode(state->stringTable), wanted);
}

TEST(InterfaceLanguage, StartUpRecordsTheProgramsOwnPathAndIcon) {
    SetupStateScope state("");
    char own[260] = {};
    GetModuleFileNameA(nullptr, own, sizeof own);
    EXPECT_STREQ(state->archivePath, own);
    EXPECT_NE(state->icon, nullptr);
    EXPECT_EQ(DefaultCaption, state->caption);
}

// The program's own icon stores its images as PNG: each size loads with its
// artwork drawn (the parcel's middle) and the background clear (a corner).
TEST(InterfaceLanguage, TheProgramsIconLoadsAtEachOfItsSizes) {
    for (int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        HICON icon = static_cast<HICON>(
            LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_SETUP), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr);
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        uint32_t* pixels = nullptr;
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels), nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        HGDIOBJ previous = SelectObject(memory, bitmap);
        for (int i = 0; i < size * size; ++i) pixels[i] = 0xFFFFFF;
        EXPECT_TRUE(DrawIconEx(memory, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL));
        GdiFlush();
        EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFFFFFFu) << "the corner is transparent";
        EXPECT_NE(pixels[(size * 3 / 4) * size + size / 4] & 0xFFFFFF, 0xFFFFFFu) << "the parcel is drawn";
        SelectObject(memory, previous);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        DestroyIcon(icon);
    }
}
