// Our uninstaller end to end (run under Wine): the real setup code installs
// a packed product with it, then UnInst.exe runs as its own process and
// must take away exactly what this installation made (files, shortcuts,
// registry values), leave what the user added and what a later
// installation elsewhere made, and finally remove itself and the folder.
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "packer/pack_product.h"
#include "resources/resource_ids.h"
#include "setup/core/install_outcome.h"
#include "setup/core/install_records.h"
#include "setup/core/state.h"
#include "setup/core/string_tables.h"
#include "setup/install_dialog_win32.h"
#include "setup/registry_win32.h"
#include "setup/win32/paths_win32.h"
#include "support/process_support_win32.h"
#include "support/setup_support_win32.h"
#include "text/strings.h"
#include "uninstall/uninstall_rules.h"

namespace fs = std::filesystem;

namespace {

constexpr char GROUP[] = "SetupkitUninstallTest";
constexpr char PRODUCT_ID[] = "ZU7";
constexpr char WINDOW_CLASS[] = "SetupkitUninstallTestWnd";
constexpr DWORD RUN_MS = 60000;
[[maybe_unused]] const bool unmanaged = (PreferUnmanagedWindows("UnInst.exe"), true);

// What the xp edition installs with every language chosen.
const char* const kInstalled[] = {"FILE_ID.DIZ", "Test_FR.LNG", "Test_US.LNG", "UnInst.exe",
                                  "ReadMe.txt",  "Lib.dll",     "KTest.exe"};

std::string ShellFolderPath(int csidl) {
    char path[260];
    GetSpecialFolderPath(csidl, path);
    return path;
}

const std::string kUninstallKey = std::string(UNINSTALL_KEY_PREFIX) + GROUP;

int closeMessages = 0;
LRESULT CALLBACK ProductWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        closeMessages++;
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

class Uninstalling : public ::testing::Test {
protected:
    void SetUp() override {
        WriteProduct();
        // The shortcut folders found as the setup's install test finds them;
        // this program links none of that test's support.
        programs = ShellFolderPath(SETUP_CSIDL_COMMON_PROGRAMS);
        if (programs.empty()) programs = ShellFolderPath(SETUP_CSIDL_PROGRAMS);
        char quick[512];
        GetQuickLaunchPath(quick, sizeof quick);
        quickLaunch = quick;
        madeQuickLaunch = PathMissing(quickLaunch.c_str()) != 0;
        if (madeQuickLaunch) CreateDirectoryChain(quickLaunch.c_str());
        // The uninstaller's copy of itself lands here, where the test sees it.
        SetEnvironmentVariableA("TMP", temporary.path().string().c_str());
        SetEnvironmentVariableA("TEMP", temporary.path().string().c_str());
        Clean();
    }
    void TearDown() override {
        Clean();
        if (madeQuickLaunch) RemovePath(quickLaunch);
        SetEnvironmentVariableA("TMP", nullptr);
        SetEnvironmentVariableA("TEMP", nullptr);
    }
    // The real keys and folders: the uninstaller is a program of its own.
    void Clean() {
        RemovePath(programs + "\\" + GROUP);
        RemovePath(Desktop());
        RemovePath(quickLaunch + "\\" + GROUP + ".lnk");
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallKey.c_str());
        HKEY vendor;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, INSTALL_LOCATION_KEY, 0, KEY_SET_VALUE, &vendor) == ERROR_SUCCESS) {
            RegDeleteValueA(vendor, PRODUCT_ID);
            RegCloseKey(vendor);
        }
    }
    void WriteProduct() {
        const fs::path product = files.path() / "product";
        const struct {
            const char* name;
            std::string text;
        } entries[] = {
            {"NOTES.INF",
             std::string("[Setup]\r\nID=") + PRODUCT_ID + "\r\nGroup=" + GROUP + "\r\nClass=" + WINDOW_CLASS + "\r\n"},
            {"FILE_ID.DIZ", "Uninstall Test Version 1.0\r\n"},
            {"Test_US.LNG", "[Names]\r\nLanguage=English\r\n"},
            {"Test_FR.LNG", "[Names]\r\nLanguage=Francais\r\n"},
            {"ReadMe.txt", "read me"},
            {"xp/KTest.exe", "xp program"},
            {"xp/Lib.dll", "xp library"},
            {"9x/KTest.exe", "9x program"},
            {"9x/Old.dll", "9x library"},
        };
        for (const auto& e : entries) {
            fs::create_directories((product / e.name).parent_path());
            WriteFileBytes((product / e.name).string(), BytesOf(e.text));
        }
        PackOptions options;
        options.productDir = product;
        options.output = archive;
        options.uninstaller = WindowsPath(UNINSTALLER_PATH);
        PackReport report;
        ASSERT_EQ(PackProduct(options, &report), PACK_OK) << (report.errors.empty() ? "" : report.errors[0]);
        ASSERT_TRUE(report.uninstallerAdded);
    }
    // The setup's own install run, as OK in its dialog starts it; each run
    // with the fresh state of a program start, on a thread of its own that
    // ends as the setup's process would: the product's run lock, which its
    // dialog takes, goes with it, and the uninstaller may run.
    void Install(const std::string& destination) {
        std::thread setup([&] { InstallOnThisThread(destination); });
        setup.join();
    }
    void InstallOnThisThread(const std::string& destination) {
        SetupStateScope state;
        UseArchive(archive);
        HWND dialog = CreateSetupDialog();
        ASSERT_NE(dialog, nullptr);
        SetDlgItemTextA(dialog, IDC_DESTINATION, destination.c_str());
        CheckDlgButton(dialog, IDC_START_MENU, BST_CHECKED);
        CheckDlgButton(dialog, IDC_DESKTOP_ICON, BST_CHECKED);
        CheckDlgButton(dialog, IDC_QUICK_LAUNCH_ICON, BST_CHECKED);
        ASSERT_FALSE(RunFailed(RunInstallation(dialog)));
        DestroyWindow(dialog);
        for (const char* name : kInstalled) ASSERT_TRUE(FileExists(destination + "\\" + name)) << name;
    }
    int Uninstall(const std::string& destination, const char* arguments = "/S") {
        Process process;
        if (!process.Start(destination + "\\UnInst.exe", arguments)) return -2;
        return process.Wait(RUN_MS);
    }
    std::string Desktop() const { return DesktopPath() + "\\" + GROUP + ".lnk"; }
    std::vector<std::string> Links() const {
        return {programs + "\\" + GROUP + "\\" + GROUP + ".lnk", programs + "\\" + GROUP + "\\Uninstall.lnk", Desktop(),
                quickLaunch + "\\" + GROUP + ".lnk"};
    }
    std::string InstallLocation() const {
        return ReadRegistryString(HKEY_CURRENT_USER, INSTALL_LOCATION_KEY, PRODUCT_ID);
    }
    std::string UninstallString() const {
        return ReadRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, UNINSTALL_STRING_VALUE);
    }
    // No copy of the uninstaller is left: its own folder (below the system's
    // temporary folder when elevated, as under Wine, else below TEMP) holds
    // nothing, and nothing else was put into TEMP.
    bool NoCopyLeft() const {
        char windows[MAX_PATH] = {};
        GetWindowsDirectoryA(windows, MAX_PATH);
        const fs::path base = RunsElevated() ? fs::path(windows) / "Temp" : temporary.path();
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator(base, ec))
            if (entry.path().filename().string().rfind("UnInst-", 0) == 0 && !fs::is_empty(entry.path(), ec))
                return false;
        return RunsElevated() ? fs::is_empty(temporary.path()) : true;
    }

    MessageRecorder recorder;
    TempDir files, target, temporary;
    const std::string archive = files.File("Setup.rar");
    std::string programs, quickLaunch;
    bool madeQuickLaunch = false;
};

TEST_F(Uninstalling, RemovesWhatTheSetupInstalledAndKeepsTheUsersFiles) {
    const std::string destination = target.File("Kelmora\\Uninstall Test");
    Install(destination);
    for (const std::string& link : Links()) ASSERT_TRUE(FileExists(link)) << link;
    ASSERT_EQ(InstallLocation(), destination);
    WriteFileBytes(destination + "\\My notes.txt", BytesOf("the user's own"));
    // A running copy of the product: asked to close, as a user closes it.
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ProductWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = WINDOW_CLASS;
    RegisterClassA(&windowClass);
    closeMessages = 0;
    HWND running = CreateWindowExA(0, WINDOW_CLASS, "running", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(running, nullptr);

    EXPECT_EQ(Uninstall(destination), UNINSTALL_DONE);
    EXPECT_EQ(closeMessages, 1);
    EXPECT_FALSE(IsWindow(running));
    UnregisterClassA(WINDOW_CLASS, GetModuleHandleA(nullptr));
    // The uninstaller itself goes once it has ended, through its copy.
    EXPECT_TRUE(WaitUntilGone(destination + "\\UnInst.exe", RUN_MS));
    for (const char* name : kInstalled) EXPECT_FALSE(FileExists(destination + "\\" + name)) << name;
    EXPECT_TRUE(FileExists(destination + "\\My notes.txt"));
    for (const std::string& link : Links()) EXPECT_FALSE(FileExists(link)) << link;
    EXPECT_FALSE(FileExists(programs + "\\" + GROUP));
    EXPECT_EQ(InstallLocation(), "<missing>");
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    // And the copy removes itself.
    const DWORD start = GetTickCount();
    while (!NoCopyLeft() && GetTickCount() - start < RUN_MS) Sleep(50);
    EXPECT_TRUE(NoCopyLeft());
}

TEST_F(Uninstalling, LeavesWhatAnInstallationElsewhereMadeAndTakesTheEmptyFolder) {
    const std::string first = target.File("First");
    const std::string second = target.File("Second");
    Install(first);
    Install(second);  // the registry values and the links now point at the second
    ASSERT_EQ(InstallLocation(), second);

    EXPECT_EQ(Uninstall(first), UNINSTALL_DONE);
    EXPECT_TRUE(WaitUntilGone(first, RUN_MS));  // nothing else was in it
    EXPECT_EQ(InstallLocation(), second);
    EXPECT_NE(UninstallString().find(second + "\\UnInst.exe"), std::string::npos) << UninstallString();
    for (const std::string& link : Links()) EXPECT_TRUE(FileExists(link)) << link;
    for (const char* name : kInstalled) EXPECT_TRUE(FileExists(second + "\\" + name)) << name;

    EXPECT_EQ(Uninstall(second), UNINSTALL_DONE);
    EXPECT_TRUE(WaitUntilGone(second, RUN_MS));
    EXPECT_EQ(InstallLocation(), "<missing>");
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    for (const std::string& link : Links()) EXPECT_FALSE(FileExists(link)) << link;
}

TEST_F(Uninstalling, AsksFirstAndTellsWhatStays) {
    const std::string destination = target.File("Asked");
    Install(destination);
    WriteFileBytes(destination + "\\My notes.txt", BytesOf("the user's own"));
    const StringTable* texts = UninstallTableFor(GetSystemDefaultLangID());
    auto text = [texts](uint16_t id, const std::string& value) {
        char format[512], filled[1024];
        LookupString(texts, id, format, sizeof format);
        wsprintfA(filled, format, value.c_str());
        return std::string(filled);
    };

    Process no;
    ASSERT_TRUE(no.Start(destination + "\\UnInst.exe", ""));
    HWND box = WaitForWindowOf(no.id(), "#32770", RUN_MS);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), text(UNINSTALL_TEXT_CONFIRM, GROUP));
    PressButton(box, IDNO);
    EXPECT_EQ(no.Wait(RUN_MS), UNINSTALL_CANCELLED);
    for (const char* name : kInstalled) EXPECT_TRUE(FileExists(destination + "\\" + name)) << name;
    EXPECT_EQ(InstallLocation(), destination);

    Process yes;
    ASSERT_TRUE(yes.Start(destination + "\\UnInst.exe", ""));
    box = WaitForWindowOf(yes.id(), "#32770", RUN_MS);
    ASSERT_NE(box, nullptr);
    PressButton(box, IDYES);
    Sleep(200);  // the question's box closes before the outcome's opens
    box = WaitForWindowOf(yes.id(), "#32770", RUN_MS);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box),
              text(UNINSTALL_TEXT_REMOVED, GROUP) + "\n\n" + text(UNINSTALL_TEXT_KEPT, destination));
    PressButton(box, IDOK);
    EXPECT_EQ(yes.Wait(RUN_MS), UNINSTALL_DONE);
    EXPECT_TRUE(WaitUntilGone(destination + "\\UnInst.exe", RUN_MS));
    EXPECT_TRUE(FileExists(destination + "\\My notes.txt"));
}

TEST_F(Uninstalling, AFileInUseKeepsWhatIsNeededToRunItAgain) {
    const std::string destination = target.File("InUse");
    Install(destination);
    // Held open without delete sharing, as a running program holds its DLL.
    HANDLE held = CreateFileA((destination + "\\Lib.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Uninstall(destination), UNINSTALL_INCOMPLETE);
    CloseHandle(held);
    EXPECT_TRUE(FileExists(destination + "\\Lib.dll"));
    EXPECT_FALSE(FileExists(destination + "\\KTest.exe"));
    Sleep(1000);  // no copy of the uninstaller comes to remove it
    EXPECT_TRUE(FileExists(destination + "\\UnInst.exe"));
    EXPECT_TRUE(NoCopyLeft());
    EXPECT_EQ(InstallLocation(), destination);
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    for (const std::string& link : Links()) EXPECT_TRUE(FileExists(link)) << link;

    // Run again once the file is free: everything goes.
    EXPECT_EQ(Uninstall(destination), UNINSTALL_DONE);
    EXPECT_TRUE(WaitUntilGone(destination, RUN_MS));
    EXPECT_EQ(InstallLocation(), "<missing>");
    for (const std::string& link : Links()) EXPECT_FALSE(FileExists(link)) << link;
}

TEST_F(Uninstalling, WithoutTheProductsDataItRemovesNothing) {
    // The uninstaller as built, not packed: it knows no product.
    const std::string folder = target.File("Plain");
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(WindowsPath(UNINSTALLER_PATH).c_str(), (folder + "\\UnInst.exe").c_str(), FALSE));
    WriteFileBytes(folder + "\\KTest.exe", BytesOf("someone's program"));
    EXPECT_EQ(Uninstall(folder), UNINSTALL_NO_DATA);
    EXPECT_TRUE(FileExists(folder + "\\KTest.exe"));
    EXPECT_TRUE(FileExists(folder + "\\UnInst.exe"));
    EXPECT_TRUE(NoCopyLeft());
}

// The uninstaller started with the copy's switch by anyone but itself
// deletes nothing: not even a file with its own bytes, named as the
// original, behind a "parent" that has ended. Neither without a handle on
// its own file, nor with every handle the copy is handed (its own file, the
// folder, the file to delete) from a folder the uninstaller makes no copy in.
TEST_F(Uninstalling, StartedAsACopyByAnyoneElseItDeletesNothing) {
    const std::string folder = target.File("Impostor");
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string program = folder + "\\UnInst.exe", victim = folder + "\\Victim.exe";
    ASSERT_TRUE(CopyFileA(WindowsPath(UNINSTALLER_PATH).c_str(), program.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(program.c_str(), victim.c_str(), FALSE));
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE ended = CreateEventA(&inheritable, TRUE, TRUE, nullptr);  // signalled, as an ended process is
    ASSERT_NE(ended, nullptr);
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE own = CreateFileA(program.c_str(), GENERIC_READ, share, &inheritable, OPEN_EXISTING, 0, nullptr);
    HANDLE victimFile = CreateFileA(victim.c_str(), GENERIC_READ, share, &inheritable, OPEN_EXISTING, 0, nullptr);
    HANDLE folderHandle = CreateFileA(folder.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE, share,
                                      &inheritable, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(own, INVALID_HANDLE_VALUE);
    ASSERT_NE(victimFile, INVALID_HANDLE_VALUE);
    ASSERT_NE(folderHandle, INVALID_HANDLE_VALUE);
    auto number = [](HANDLE h) { return std::to_string(reinterpret_cast<UINT_PTR>(h)); };
    const std::string parent = number(ended);
    for (const std::string& handles :
         {std::string("0 0 0"), number(own) + " " + number(folderHandle) + " " + number(victimFile)}) {
        Process impostor;
        ASSERT_TRUE(impostor.Start(program, "/X " + parent + " " + handles + " " + victim, true));
        EXPECT_EQ(impostor.Wait(30000), 1) << handles;
        EXPECT_TRUE(FileExists(victim)) << handles;
    }
    CloseHandle(own);
    CloseHandle(victimFile);
    CloseHandle(folderHandle);
    CloseHandle(ended);
}

TEST(UninstallerManifest, AsksForAdministratorRightsAndNamesItsWindowsLikeTheSetup) {
    // It removes the product's key under HKEY_LOCAL_MACHINE, which only a
    // raised program may; the setup that made the key asks the same.
    EXPECT_EQ(ManifestText(UNINSTALLER_PATH),
              OurManifest(sizeof(void*) == 8 ? "amd64" : "x86", "1.0.0.0", "UnInst.exe"));
    DWORD uiAccess = 1;
    EXPECT_EQ(RunLevelOf(UNINSTALLER_PATH, &uiAccess), ACTCTX_RUN_LEVEL_REQUIRE_ADMIN);
    EXPECT_EQ(uiAccess, 0u);
    ExpectEverySupportedOs(UNINSTALLER_PATH);
    ExpectPerMonitorAware(UNINSTALLER_PATH);
}
