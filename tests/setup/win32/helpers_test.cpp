// The Win32 helpers the setup and the uninstaller both use, on the real
// API (run under Wine): paths and folders, shell folders, the elevated
// desktop, the access lists of the folders the programs create, the fault
// guard around foreign calls, and wide texts.
#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "setup/win32/file_handles_win32.h"
#include "setup/win32/paths_win32.h"
#include "setup/win32/seh_guard_win32.h"
#include "setup/win32/wide_text_win32.h"
#include "support/testutil.h"
#include "text/strings.h"

namespace {

std::string ShellFolderPath(int csidl) {
    char path[260];
    GetSpecialFolderPath(csidl, path);
    return path;
}

// A drive letter that Wine maps to nothing.
std::string UnmappedDrive() {
    DWORD drives = GetLogicalDrives();
    for (char letter = 'Q'; letter <= 'Y'; ++letter)
        if (!(drives & (1u << (letter - 'A')))) return std::string(1, letter) + ":";
    return "";
}

}  // namespace

TEST(PathMissing, FilesAndFoldersArePresentAnythingElseMissing) {
    TempDir dir;
    WriteFileBytes(dir.File("file.txt"), BytesOf("x"));
    EXPECT_EQ(PathMissing(dir.File("file.txt").c_str()), 0);
    EXPECT_EQ(PathMissing(dir.path().string().c_str()), 0);
    EXPECT_NE(PathMissing(dir.File("absent.txt").c_str()), 0);
    EXPECT_NE(PathMissing(dir.File("absent\\deeper").c_str()), 0);
    EXPECT_NE(PathMissing(""), 0);
}

TEST(CreateDirectoryChain, CreatesMissingParentsAndReportsExistingOnes) {
    TempDir dir;
    const std::string chain = dir.File("A\\B\\C");
    EXPECT_EQ(CreateDirectoryChain(chain.c_str()), DIRCHAIN_OK);
    EXPECT_EQ(PathMissing(dir.File("A").c_str()), 0);
    EXPECT_EQ(PathMissing(dir.File("A\\B").c_str()), 0);
    EXPECT_EQ(PathMissing(chain.c_str()), 0);
    // A folder that exists already counts as a failure to create it.
    EXPECT_EQ(CreateDirectoryChain(chain.c_str()), DIRCHAIN_FAILED);
    EXPECT_EQ(CreateDirectoryChain(dir.File("A\\single").c_str()), DIRCHAIN_OK);
}

// Names compare as the file system folds their case: every letter of the
// code page (Windows-1252 here), not the ASCII ones alone.
TEST(SameFileName, FoldsCaseAsTheFileSystemDoes) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"KNotes.exe", "knotes.EXE", true},
        {"\xC4rger.txt", "\xE4rger.txt", true},  // Ä, ä
        {"\x8A"
         "ablona.txt",
         "\x9A"
         "ablona.txt",
         true},                                          // Š, š
        {"C:\\\xD8l\\Notes", "c:\\\xF8L\\notes", true},  // Ø, ø
        {"a.txt", "b.txt", false},
        {"Strasse.txt",
         "Stra\xDF"
         "e.txt",
         false},  // ß folds to no two letters
        {"Notes", "Notes ", false},
    };
    if (GetACP() != 1252) GTEST_SKIP() << "the cases are Windows-1252 text";
    for (const auto& c : cases) EXPECT_EQ(SameFileName(c.a, c.b), c.same) << c.a << " / " << c.b;
}

// ---- Working in a folder through its handle

// A folder is taken as the path names it: with or without a trailing
// separator, in short names; anything that is no folder is refused.
TEST(OpenFolder, TakesAFolderAsItsPathNamesIt) {
    TempDir dir;
    const std::string folder = dir.File("Product Folder");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    WriteFileBytes(dir.File("file.txt"), BytesOf("x"));
    // Wine's short names do not always lead back to their folder: one the
    // system itself cannot resolve is left out.
    char shortForm[MAX_PATH] = {}, longForm[MAX_PATH] = {};
    const DWORD shortLength = GetShortPathNameA(folder.c_str(), shortForm, MAX_PATH);
    const bool resolves = shortLength > 0 && shortLength < MAX_PATH &&
                          GetLongPathNameA(shortForm, longForm, MAX_PATH) > 0 && folder == longForm;
    const struct {
        std::string path;
        bool opens;
    } cases[] = {
        {folder, true},
        {folder + "\\", true},
        {resolves ? std::string(shortForm) : folder, true},
        {dir.File("file.txt"), false},
        {dir.File("absent"), false},
    };
    for (const auto& c : cases) {
        HANDLE handle = OpenFolder(c.path.c_str());
        EXPECT_EQ(handle != nullptr, c.opens) << c.path << ": error " << GetLastError();
        if (handle) {
            // Held without delete sharing: the folder cannot be renamed.
            EXPECT_FALSE(MoveFileA(folder.c_str(), (folder + " moved").c_str())) << c.path;
            CloseHandle(handle);
        }
    }
}

// Files are created (never over one that is there), opened (never a
// folder) and renamed (over another only when asked) by their names in the
// folder.
TEST(OpenInFolder, CreatesOpensAndRenamesByNameInTheFolder) {
    TempDir dir;
    ASSERT_TRUE(CreateDirectoryA(dir.File("sub").c_str(), nullptr));
    WriteFileBytes(dir.File("taken.txt"), BytesOf("someone's"));
    HANDLE folder = OpenFolder(dir.path().string().c_str());
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(OpenInFolder(folder, "taken.txt", GENERIC_WRITE, 0, FILE_CREATE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenInFolder(folder, "sub", GENERIC_READ, FILE_SHARE_READ, FILE_OPEN), INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenInFolder(folder, "absent.txt", GENERIC_READ, FILE_SHARE_READ, FILE_OPEN), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HANDLE made = OpenInFolder(folder, "new.txt", GENERIC_WRITE | DELETE, 0, FILE_CREATE);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(made, "ours", 4, &written, nullptr));
    EXPECT_FALSE(RenameInFolder(made, folder, "taken.txt", FALSE));
    EXPECT_EQ(ReadFileBytes(dir.File("taken.txt")), BytesOf("someone's"));
    EXPECT_TRUE(RenameInFolder(made, folder, "placed.txt", FALSE));
    EXPECT_TRUE(RenameInFolder(made, folder, "taken.txt", TRUE));
    CloseHandle(made);
    EXPECT_EQ(ReadFileBytes(dir.File("taken.txt")), BytesOf("ours"));
    EXPECT_NE(PathMissing(dir.File("new.txt").c_str()), 0);
    EXPECT_NE(PathMissing(dir.File("placed.txt").c_str()), 0);
    CloseHandle(folder);
}

// What a killed run left goes; a folder of such a name, a file with
// another name elsewhere (a hard link) and every other file stay.
TEST(RemoveInstallLeftovers, TakesOnlyTheRunsOwnFiles) {
    TempDir dir;
    WriteFileBytes(dir.File("~setupkit-new-1"), BytesOf("x"));
    WriteFileBytes(dir.File("~setupkit-old-2F"), BytesOf("x"));
    WriteFileBytes(dir.File("KNotes.exe"), BytesOf("x"));
    WriteFileBytes(dir.File("~setupkit-notes.txt"), BytesOf("x"));
    ASSERT_TRUE(CreateDirectoryA(dir.File("~setupkit-new-3").c_str(), nullptr));
    TempDir elsewhere;
    WriteFileBytes(elsewhere.File("precious.dll"), BytesOf("x"));
    ASSERT_TRUE(CreateHardLinkA(dir.File("~setupkit-old-4").c_str(), elsewhere.File("precious.dll").c_str(), nullptr));
    HANDLE folder = OpenFolder(dir.path().string().c_str());
    ASSERT_NE(folder, nullptr);
    RemoveInstallLeftovers(folder);
    CloseHandle(folder);
    EXPECT_NE(PathMissing(dir.File("~setupkit-new-1").c_str()), 0);
    EXPECT_NE(PathMissing(dir.File("~setupkit-old-2F").c_str()), 0);
    for (const char* kept : {"KNotes.exe", "~setupkit-notes.txt", "~setupkit-new-3", "~setupkit-old-4"})
        EXPECT_EQ(PathMissing(dir.File(kept).c_str()), 0) << kept;
    EXPECT_EQ(PathMissing(elsewhere.File("precious.dll").c_str()), 0);
}

TEST(CreateDirectoryChain, StopsAtTheRootOfAMissingDrive) {
    const std::string drive = UnmappedDrive();
    if (drive.empty()) GTEST_SKIP() << "every drive letter Q..Y is mapped";
    EXPECT_EQ(CreateDirectoryChain((drive + "\\A").c_str()), DIRCHAIN_FAILED);
    EXPECT_EQ(CreateDirectoryChain((drive + "\\A\\B\\C").c_str()), DIRCHAIN_FAILED);
}

TEST(GetSpecialFolderPath, GivesExistingFoldersOrNothing) {
    for (int csidl : {SETUP_CSIDL_DESKTOP, SETUP_CSIDL_PROGRAMS, SETUP_CSIDL_APPDATA}) {
        const std::string path = ShellFolderPath(csidl);
        ASSERT_FALSE(path.empty()) << "csidl " << csidl;
        EXPECT_EQ(PathMissing(path.c_str()), 0) << path;
    }
    // CSIDL_CONTROLS is a virtual folder: no file-system path.
    EXPECT_EQ(ShellFolderPath(CSIDL_CONTROLS), "");
}

TEST(QuickLaunch, LiesBelowTheApplicationDataFolder) {
    const std::string appData = ShellFolderPath(SETUP_CSIDL_APPDATA);
    const std::string expected = appData + "\\Microsoft\\Internet Explorer\\Quick Launch";
    char path[512];
    GetQuickLaunchPath(path, sizeof path);
    EXPECT_EQ(std::string(path), expected);

    // A small buffer gets the path cut, never overrun.
    char small[12];
    memset(small, 'x', sizeof small);
    GetQuickLaunchPath(small, sizeof small);
    EXPECT_EQ(std::string(small), expected.substr(0, 11));

    const bool existed = !PathMissing(expected.c_str());
    if (!existed) {
        ASSERT_EQ(CreateDirectoryChain(expected.c_str()), DIRCHAIN_OK);
    }
    EXPECT_EQ(QuickLaunchExists(), 1);
    if (!existed) {
        RemoveDirectoryA(expected.c_str());
        EXPECT_EQ(QuickLaunchExists(), 0);
    }
}

// ---- Access lists of the folders the programs create. Wine keeps no
// access list on files (it makes one from the Unix mode bits), so what is
// checked here is the list handed to CreateDirectory, as the system reads it.

namespace {

struct ExpectedAce {
    WELL_KNOWN_SID_TYPE who;
    ACCESS_MASK access;
};

void ExpectAccessList(const char* sddl, const std::vector<ExpectedAce>& expected) {
    SCOPED_TRACE(sddl);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "the parent's list would be inherited";
    BOOL present = FALSE, defaulted = FALSE;
    PACL list = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted));
    ASSERT_TRUE(present && list);
    ASSERT_EQ(list->AceCount, expected.size());
    for (DWORD i = 0; i < list->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(list, i, reinterpret_cast<void**>(&ace)));
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_EQ(ace->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
                  OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        EXPECT_TRUE(IsWellKnownSid(&ace->SidStart, expected[i].who)) << "entry " << i;
        EXPECT_EQ(ace->Mask, expected[i].access) << "entry " << i;
    }
    LocalFree(descriptor);
}

}  // namespace

TEST(AccessLists, ADestinationOutsideTheProgramsFoldersAdministratorsChangeUsersRead) {
    ExpectAccessList(PROTECTED_FOLDER_ACCESS, {{WinLocalSystemSid, FILE_ALL_ACCESS},
                                               {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS},
                                               {WinBuiltinUsersSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE}});
}

TEST(AccessLists, TheElevatedUninstallersCopyAdministratorsOnly) {
    ExpectAccessList(ADMINISTRATORS_ONLY_ACCESS,
                     {{WinLocalSystemSid, FILE_ALL_ACCESS}, {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS}});
}

// Under Wine every process runs elevated: the desktop shortcut goes to the
// all-users desktop then.
TEST(Elevation, TheDesktopFollowsIt) {
    char desktop[PATH_CAPACITY];
    GetDesktopPath(desktop);
    EXPECT_EQ(std::string(desktop),
              ShellFolderPath(RunsElevated() ? SETUP_CSIDL_COMMON_DESKTOPDIRECTORY : SETUP_CSIDL_DESKTOP));
    EXPECT_NE(desktop[0], 0);
}

// ---- The fault guard around foreign calls

namespace {
void WriteThroughNull(void*) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}
void CountCall(void* counter) { ++*static_cast<int*>(counter); }
void FaultInsideGuard(void* outerResult) {
    *static_cast<int*>(outerResult) = RunWithSehGuard(WriteThroughNull, nullptr);
}

// A routine that faults and handles its own fault, as shell code that
// probes memory does; the guarded body must get to its end.
struct ProbeResult {
    BOOL bad = FALSE;
    bool reachedEnd = false;
};
void ProbeNull(void* result) {
    ProbeResult* probe = static_cast<ProbeResult*>(result);
    probe->bad = IsBadReadPtr(nullptr, 1);
    probe->reachedEnd = true;
}

// The shortcuts are made inside the dialog's window procedure, which the
// system calls through its callback dispatcher: the guard must take a
// fault there before the dispatcher does.
struct WindowProcGuard {
    int caught = -1;
    bool afterGuard = false;
};
LRESULT CALLBACK GuardingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_APP) return DefWindowProcA(window, message, wParam, lParam);
    WindowProcGuard* visit = reinterpret_cast<WindowProcGuard*>(lParam);
    visit->caught = RunWithSehGuard(WriteThroughNull, nullptr);
    visit->afterGuard = true;
    return 7;
}
// Two threads, each inside a guard of its own: the first leaves its guard
// while the second is still inside its own, which then takes a fault.
struct TwoGuards {
    HANDLE firstInside, firstMayLeave, firstThread;
    int firstResult = -1;
};
void WaitUntilLetGo(void* parameter) {
    TwoGuards* guards = static_cast<TwoGuards*>(parameter);
    SetEvent(guards->firstInside);
    WaitForSingleObject(guards->firstMayLeave, INFINITE);
}
DWORD WINAPI FirstGuard(LPVOID parameter) {
    TwoGuards* guards = static_cast<TwoGuards*>(parameter);
    guards->firstResult = RunWithSehGuard(WaitUntilLetGo, guards);
    return 0;
}
void LetTheFirstLeaveThenFault(void* parameter) {
    TwoGuards* guards = static_cast<TwoGuards*>(parameter);
    SetEvent(guards->firstMayLeave);
    WaitForSingleObject(guards->firstThread, INFINITE);
    WriteThroughNull(nullptr);
}
}  // namespace

TEST(SehGuard, CatchesAFaultAndLetsNormalCallsThrough) {
    int calls = 0;
    EXPECT_EQ(RunWithSehGuard(CountCall, &calls), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(RunWithSehGuard(WriteThroughNull, nullptr), 1);
    // The guard is gone afterwards and the thread goes on normally.
    EXPECT_EQ(RunWithSehGuard(CountCall, &calls), 0);
    EXPECT_EQ(calls, 2);
    // A nested guard takes the fault; the outer call returns normally.
    int inner = -1;
    EXPECT_EQ(RunWithSehGuard(FaultInsideGuard, &inner), 0);
    EXPECT_EQ(inner, 1);
}

// The install run makes the shortcuts on a thread of its own while the
// dialog's thread may guard a call too. Before, the guards shared one
// chain: the first thread's leaving unset the second's guard, and the fault
// went unhandled.
TEST(SehGuard, EachThreadHasGuardsOfItsOwn) {
    TwoGuards guards;
    guards.firstInside = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    guards.firstMayLeave = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    guards.firstThread = CreateThread(nullptr, 0, FirstGuard, &guards, 0, nullptr);
    ASSERT_NE(guards.firstThread, nullptr);
    WaitForSingleObject(guards.firstInside, INFINITE);
    EXPECT_EQ(RunWithSehGuard(LetTheFirstLeaveThenFault, &guards), 1);
    EXPECT_EQ(guards.firstResult, 0);
    for (HANDLE handle : {guards.firstInside, guards.firstMayLeave, guards.firstThread}) CloseHandle(handle);
}

TEST(SehGuard, LeavesAFaultThatTheGuardedCodeHandlesToIt) {
    // Before, the guard's vectored handler took this fault away from
    // IsBadReadPtr's own handler and abandoned the body: the result was 1.
    ProbeResult probe;
    EXPECT_EQ(RunWithSehGuard(ProbeNull, &probe), 0);
    EXPECT_TRUE(probe.reachedEnd);
    EXPECT_TRUE(probe.bad);
}

TEST(SehGuard, CatchesAFaultInsideAWindowProcedure) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = GuardingWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "SetupkitGuardTest";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    WindowProcGuard visit;
    EXPECT_EQ(SendMessageA(window, WM_APP, 0, reinterpret_cast<LPARAM>(&visit)), 7);
    EXPECT_EQ(visit.caught, 1);
    EXPECT_TRUE(visit.afterGuard);
    DestroyWindow(window);
    UnregisterClassA(windowClass.lpszClassName, windowClass.hInstance);
}

// ---- Wide texts

TEST(ToWide, CutsToTheCapacityAndAlwaysTerminates) {
    wchar_t wide[6];
    ToWide(wide, "abcdefgh", 6);
    EXPECT_EQ(std::wstring(wide), L"abcde");
    ToWide(wide, "ab", 6);
    EXPECT_EQ(std::wstring(wide), L"ab");
    ToWide(wide, nullptr, 6);
    EXPECT_EQ(wide[0], 0);
    wide[0] = L'x';
    ToWide(wide, "ab", 0);  // no room: nothing written
    EXPECT_EQ(wide[0], L'x');
}
