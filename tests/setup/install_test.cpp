// The installation run end to end on the real API (run under Wine): the
// files with their times and attributes, the registry records, the shell
// links and the messages; also through the modal dialog as a user drives it.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "compressor/encoder.h"
#include "engine/extract.h"
#include "packer/pack_product.h"
#include "packer/setup_seal.h"
#include "packer/uninstaller_entry.h"
#include "resources/resource_ids.h"
#include "setup/core/install_outcome.h"
#include "setup/core/state.h"
#include "setup/dialog_win32.h"
#include "setup/edition_combo_win32.h"
#include "setup/install_dialog_win32.h"
#include "setup/language_list_win32.h"
#include "setup/win32/paths_win32.h"
#include "support/setup_support_win32.h"
#include "text/strings.h"

namespace {

constexpr LanguageCode CODE_FR = 0x5246;

// Clears the check box of the French item of the dialog's language list.
void UntickFrench(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_LANGUAGES);
    LVITEMA item = {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = 0x1000;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(FindLanguageItem(list, CODE_FR)),
                 reinterpret_cast<LPARAM>(&item));
}

// The code that ended a run, the engine's or the setup's own; 0 for none.
int EndedWith(const InstallOutcome& outcome) {
    return outcome.engine != EXTRACT_OK ? int(outcome.engine) : int(outcome.own);
}

std::string ShellFolderPath(int csidl) {
    char path[260];
    GetSpecialFolderPath(csidl, path);
    return path;
}

uint32_t LocalDosTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    FILETIME local;
    FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    WORD date = 0, time = 0;
    FileTimeToDosDateTime(&local, &date, &time);
    return static_cast<uint32_t>(date) << 16 | time;
}

std::string Text(const std::string& path) {
    Bytes bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Every file directly in the folder, with its text.
std::map<std::string, std::string> FolderContents(const std::string& folder) {
    std::map<std::string, std::string> contents;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return contents;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            contents[found.cFileName] = Text(folder + "\\" + found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return contents;
}

std::string SystemText(DWORD code) {
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, LANG_USER_DEFAULT, text, sizeof text, nullptr);
    return text;
}

TestEntry Entry(const std::string& name, const std::string& text, uint32_t attributes = 0x20) {
    TestEntry entry;
    entry.name = name;
    entry.data = BytesOf(text);
    entry.attributes = attributes;
    return entry;
}

std::string SampleInf() {
    return std::string("ID=") + SAMPLE_ID + "\r\nGroup=" + SAMPLE_GROUP + "\r\nClass=" + SAMPLE_CLASS + "\r\n";
}

// The files a small product installs in a given version, by name; each
// text names the version.
std::map<std::string, std::string> VersionFiles(int version) {
    const std::string v = " v" + std::to_string(version);
    return {{"FILE_ID.DIZ", "Sample Editor Version " + std::to_string(version) + ".0\r\n"},
            {"UnInst.exe", "uninstaller" + v},
            {"ReadMe.txt", "read me" + v},
            {"Prog_fr.txt", "notes" + v},
            {"Prog_fr.LNG", "[Names]\r\nLanguage=Francais\r\n"},
            {"Kedit.exe", "main program" + v}};
}

// That product's archive. The read-only main program comes last; damaged,
// its checksum is wrong.
ArchiveWriter VersionArchive(int version, bool damageLast) {
    auto files = VersionFiles(version);
    ArchiveWriter archive;
    archive.Add(Entry("xp\\SETUP.INF", SampleInf()));
    for (const char* name : {"FILE_ID.DIZ", "ReadMe.txt", "Prog_fr.txt", "Prog_fr.LNG"})
        archive.Add(Entry(name, files[name]));
    archive.Add(Entry("xp\\UnInst.exe", files["UnInst.exe"]));
    TestEntry main = Entry("xp\\Kedit.exe", files["Kedit.exe"], 0x21);
    if (damageLast) {
        main.overrideCrc = true;
        main.crc = Crc32(main.data) ^ 1;
    }
    archive.Add(main);
    return archive;
}

}  // namespace

class Installation : public ::testing::Test {
protected:
    void SetUp() override {
        SampleArchive().WriteTo(archive);
        SealArchive(archive);
        UseArchive(archive);
        WriteRegistryString(registry.machine(), "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                            target.path().string());
        programs = ShellFolderPath(SETUP_CSIDL_COMMON_PROGRAMS);
        if (programs.empty()) programs = ShellFolderPath(SETUP_CSIDL_PROGRAMS);
        char quick[512];
        GetQuickLaunchPath(quick, sizeof quick);
        quickLaunch = quick;
        madeQuickLaunch = PathMissing(quickLaunch.c_str()) != 0;
        if (madeQuickLaunch) CreateDirectoryChain(quickLaunch.c_str());
        CleanShortcuts();
    }
    void TearDown() override {
        if (dialog) DestroyWindow(dialog);
        CleanShortcuts();
        if (madeQuickLaunch) RemovePath(quickLaunch);
    }
    void CleanShortcuts() {
        RemovePath(programs + "\\" + SAMPLE_GROUP);
        RemovePath(DesktopPath() + "\\" + SAMPLE_GROUP + ".lnk");
        RemovePath(quickLaunch + "\\" + SAMPLE_GROUP + ".lnk");
    }
    void Open() {
        dialog = CreateSetupDialog();
        ASSERT_NE(dialog, nullptr);
        // Below folders that do not exist yet: the run creates them all.
        SetDlgItemTextA(dialog, IDC_DESTINATION, destination.c_str());
    }
    std::string Installed(const char* name) const { return destination + "\\" + name; }

    SetupStateScope state;
    MessageRecorder recorder;
    TestRegistry registry;
    TempDir files, target;
    const std::string archive = files.File("Setup.exe");
    const std::string destination = target.File("Vendor\\Sample Editor");
    std::string programs, quickLaunch;
    bool madeQuickLaunch = false;
    HWND dialog = nullptr;
};

TEST_F(Installation, InstallsTheChosenEditionAndRecordsIt) {
    Open();
    ASSERT_EQ(IsDlgButtonChecked(dialog, IDC_QUICK_LAUNCH_ICON), BST_CHECKED);
    ASSERT_EQ(EndedWith(RunInstallation(dialog)), 0);

    // The XP edition's files and the top-level ones, flattened into one
    // folder; never the INF file nor a deeper folder's files.
    const struct {
        const char* name;
        const char* text;
        DWORD attributes;
    } expected[] = {
        {"Kedit.exe", "xp main program", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {"UnInst.exe", "xp uninstaller", FILE_ATTRIBUTE_ARCHIVE},
        {"kview.exe", "xp viewer", FILE_ATTRIBUTE_ARCHIVE},
        {"ReadMe.txt", "top level, every edition", FILE_ATTRIBUTE_ARCHIVE},
        {"Prog_fr.txt", "French notes", FILE_ATTRIBUTE_ARCHIVE},
        {"Prog_it.txt", "Italian notes", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {"Prog_ru.txt", "Russian notes: no such item", FILE_ATTRIBUTE_ARCHIVE},
        {"Prog_fr.LNG", "[Names]\r\nLanguage=Francais (France)\r\n", FILE_ATTRIBUTE_ARCHIVE},
    };
    for (const auto& file : expected) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(Text(Installed(file.name)), file.text);
        EXPECT_EQ(GetFileAttributesA(Installed(file.name).c_str()), file.attributes);
        EXPECT_EQ(LocalDosTime(Installed(file.name)), SAMPLE_TIME);
    }
    EXPECT_TRUE(FileExists(Installed("FILE_ID.DIZ")));
    EXPECT_FALSE(FileExists(Installed("SETUP.INF")));
    EXPECT_FALSE(FileExists(Installed("deep.txt")));

    EXPECT_EQ(ReadRegistryString(registry.user(), "Software\\Kelmora", SAMPLE_ID), destination);
    const std::string uninstallKey =
        std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + SAMPLE_GROUP;
    EXPECT_EQ(ReadRegistryString(registry.machine(), uninstallKey, "DisplayName"), SAMPLE_GROUP);
    EXPECT_EQ(ReadRegistryString(registry.machine(), uninstallKey, "UninstallString"),
              "\"" + Installed("UnInst.exe") + "\"");
    EXPECT_EQ(ReadRegistryString(registry.machine(), uninstallKey, "InstallLocation"), destination);
    EXPECT_EQ(ReadRegistryString(registry.machine(), uninstallKey, "DisplayVersion"), "3.0");
    EXPECT_EQ(ReadRegistryString(registry.machine(), uninstallKey, "DisplayIcon"), Installed("Kedit.exe"));

    const std::string mainProgram = Installed("Kedit.exe");
    const std::string links[] = {
        programs + "\\" + SAMPLE_GROUP + "\\" + SAMPLE_GROUP + ".lnk",
        DesktopPath() + "\\" + SAMPLE_GROUP + ".lnk",
        quickLaunch + "\\" + SAMPLE_GROUP + ".lnk",
    };
    for (const std::string& link : links) {
        SCOPED_TRACE(link);
        ShortcutInfo info = ReadShortcut(link);
        ASSERT_TRUE(info.loaded);
        EXPECT_EQ(info.target, mainProgram);
        EXPECT_EQ(info.workingDirectory, destination);
        EXPECT_EQ(info.storedShowCommand, SW_SHOW);
    }
    ShortcutInfo uninstall = ReadShortcut(programs + "\\" + SAMPLE_GROUP + "\\Uninstall.lnk");
    EXPECT_EQ(uninstall.target, Installed("UnInst.exe"));

    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].text, std::string(SAMPLE_GROUP) + " has been successfully installed.");
    EXPECT_EQ(recorder.messages()[0].caption, "Setup Sample Editor 3.0");
    EXPECT_EQ(recorder.messages()[0].type, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(ControlText(dialog, IDC_STATUS), "");
}

TEST_F(Installation, OtherEditionUncheckedLanguagesAndReplacedFiles) {
    Open();
    ComboSetSelection(GetDlgItem(dialog, IDC_EDITION), 0);  // 9x
    UntickFrench(dialog);
    for (int id : {IDC_START_MENU, IDC_DESKTOP_ICON, IDC_QUICK_LAUNCH_ICON}) CheckDlgButton(dialog, id, BST_UNCHECKED);
    ASSERT_EQ(CreateDirectoryChain(destination.c_str()), DIRCHAIN_OK);
    WriteFileBytes(Installed("ReadMe.txt"), BytesOf("an older read-me, longer than the new one"));

    ASSERT_EQ(EndedWith(RunInstallation(dialog)), 0);
    EXPECT_EQ(Text(Installed("Kedit.exe")), "9x main program");
    EXPECT_EQ(Text(Installed("ReadMe.txt")), "top level, every edition");
    EXPECT_FALSE(FileExists(Installed("UnInst.exe")));
    EXPECT_FALSE(FileExists(Installed("kview.exe")));
    EXPECT_FALSE(FileExists(Installed("Prog_fr.txt")));
    EXPECT_FALSE(FileExists(Installed("Prog_fr.LNG")));
    EXPECT_TRUE(FileExists(Installed("Prog_it.txt")));
    EXPECT_TRUE(FileExists(Installed("Prog_ru.txt")));
    // No box ticked: no links, but the records and the message all the same.
    EXPECT_NE(PathMissing((programs + "\\" + SAMPLE_GROUP).c_str()), 0);
    EXPECT_EQ(ReadRegistryString(registry.user(), "Software\\Kelmora", SAMPLE_ID), destination);
    EXPECT_EQ(recorder.messages().size(), 1u);
}

TEST_F(Installation, InstallingAgainReplacesReadOnlyFiles) {
    Open();
    ASSERT_EQ(EndedWith(RunInstallation(dialog)), 0);
    const std::string program = Installed("Kedit.exe");
    ASSERT_EQ(GetFileAttributesA(program.c_str()),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    // A second name for the old file shows whether the run deleted it
    // (the name keeps the old bytes) or wrote over it in place.
    SetFileAttributesA(program.c_str(), FILE_ATTRIBUTE_NORMAL);
    WriteFileBytes(program, BytesOf("old build"));
    SetFileAttributesA(program.c_str(), FILE_ATTRIBUTE_READONLY);
    const std::string oldName = target.File("old-Kedit.exe");
    ASSERT_TRUE(CreateHardLinkA(oldName.c_str(), program.c_str(), nullptr));

    // Before, the read-only file could not be deleted; Windows then also
    // refuses to create it anew and the run ended in "Cannot create a file".
    EXPECT_EQ(EndedWith(RunInstallation(dialog)), 0);
    EXPECT_EQ(Text(program), "xp main program");
    EXPECT_EQ(Text(oldName), "old build");
    ASSERT_EQ(recorder.messages().size(), 2u);
    EXPECT_EQ(recorder.messages()[1].type, static_cast<UINT>(MB_ICONINFORMATION));
    SetFileAttributesA(oldName.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Installation, EmptyDestinationDoesNothing) {
    Open();
    SetDlgItemTextA(dialog, IDC_DESTINATION, "");
    EXPECT_EQ(EndedWith(RunInstallation(dialog)), INSTALL_NO_DESTINATION);
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_FALSE(RegistryKeyExists(registry.user(), "Software\\Kelmora"));
}

TEST_F(Installation, BrokenArchiveIsReportedAndNothingRecorded) {
    Open();
    Bytes bytes = SampleArchive().bytes();
    bytes[bytes.size() - 3] ^= 0xFF;  // inside the last entry's data
    WriteFileBytes(archive, bytes);
    SealArchive(archive);
    EXPECT_EQ(EndedWith(RunInstallation(dialog)), EXTRACT_BAD_CRC);
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].text, "Broken file, please download again.");
    EXPECT_EQ(recorder.messages()[0].caption, "Setup.exe");
    EXPECT_EQ(recorder.messages()[0].type, static_cast<UINT>(MB_ICONERROR));
    // Nothing of the run stays, not even the folders it made; no records.
    // Before, the files ahead of the damage stayed.
    EXPECT_NE(PathMissing(target.File("Vendor").c_str()), 0);
    EXPECT_FALSE(RegistryKeyExists(registry.user(), "Software\\Kelmora"));
    EXPECT_EQ(ControlText(dialog, IDC_STATUS), Installed("Prog_ru.txt"));
}

// "." and ".." in the destination are resolved before anything else: a
// folder that reads as below the programs folder but is not is taken for
// what it is (and its folders get the protected access list), and the
// records name it as it is.
TEST_F(Installation, TheDestinationIsTakenInItsFullForm) {
    Open();
    const std::string outside = files.File("Outside");
    SetDlgItemTextA(dialog, IDC_DESTINATION,
                    (target.File("Vendor") + "\\.\\..\\..\\" + files.path().filename().string() + "\\Outside").c_str());
    ASSERT_EQ(EndedWith(RunInstallation(dialog)), 0);
    EXPECT_EQ(PathMissing((outside + "\\Kedit.exe").c_str()), 0);
    EXPECT_NE(PathMissing(target.File("Vendor").c_str()), 0);
    const std::string uninstallKey =
        std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + SAMPLE_GROUP;
    EXPECT_EQ(ReadRegistryString(registry.machine(), uninstallKey, "InstallLocation"), outside);
}

// The install takes only the archive the setup's seal names: another one
// put under the setup's name after it was sealed (of the same length, every
// checksum right), one the engine would find in front of the sealed one, or
// a setup without a seal install nothing and count as broken.
TEST_F(Installation, OnlyTheSealedArchiveIsInstalled) {
    const Bytes first = VersionArchive(1, false).bytes();
    const Bytes second = VersionArchive(2, false).bytes();
    ASSERT_EQ(first.size(), second.size());
    Bytes both = second;
    both.insert(both.end(), first.begin(), first.end());
    ArchiveSeal behind;
    enum Case { SWAPPED, IN_FRONT, NO_SEAL };
    const struct {
        const char* what;
        Case kind;
    } cases[] = {{"swapped after the seal", SWAPPED}, {"another in front", IN_FRONT}, {"no seal", NO_SEAL}};
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(archive, c.kind == IN_FRONT ? both : first);
        SealArchive(archive);
        if (c.kind == SWAPPED) WriteFileBytes(archive, second);
        if (c.kind == NO_SEAL) g_state->seal = nullptr;
        if (c.kind == IN_FRONT) {
            FILE* file = fopen(archive.c_str(), "rb");
            ASSERT_NE(file, nullptr);
            const bool sealed =
                SealOfWritten(file, static_cast<uint32_t>(second.size()), static_cast<uint32_t>(first.size()), &behind);
            fclose(file);
            ASSERT_TRUE(sealed);
            g_state->seal = &behind;
        }
        const size_t shown = recorder.messages().size();
        EXPECT_EQ(EndedWith(RunInstallation(dialog)), INSTALL_ARCHIVE_NOT_SEALED);
        ASSERT_EQ(recorder.messages().size(), shown + 1);
        EXPECT_EQ(recorder.messages().back().text, "Broken file, please download again.");
        EXPECT_NE(PathMissing(target.File("Vendor").c_str()), 0);
        EXPECT_FALSE(RegistryKeyExists(registry.user(), "Software\\Kelmora"));
    }
    // The same archive sealed installs.
    WriteFileBytes(archive, first);
    SealArchive(archive);
    EXPECT_EQ(EndedWith(RunInstallation(dialog)), 0);
    EXPECT_EQ(FolderContents(destination), VersionFiles(1));
}

TEST_F(Installation, AFileThatCannotBeCreatedShowsTheSystemsText) {
    Open();
    // The destination is a file: nothing can be created inside it.
    WriteFileBytes(target.File("blocker"), BytesOf("x"));
    SetDlgItemTextA(dialog, IDC_DESTINATION, target.File("blocker").c_str());
    EXPECT_EQ(EndedWith(RunInstallation(dialog)), INSTALL_CREATE_FAILED);
    ASSERT_EQ(recorder.messages().size(), 1u);
    char expected[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_CANNOT_MAKE, LANG_USER_DEFAULT, expected, sizeof expected,
                   nullptr);
    EXPECT_EQ(recorder.messages()[0].text, expected);
    EXPECT_EQ(recorder.messages()[0].caption, "");
}

TEST_F(Installation, NoMainProgramNoShortcuts) {
    ArchiveWriter small;
    small.AddStored("xp\\SETUP.INF", BytesOf(std::string("Group=") + SAMPLE_GROUP + "\r\n"));
    small.AddStored("ReadMe.txt", BytesOf("read me"));
    small.WriteTo(archive);
    SealArchive(archive);
    Open();
    for (int id : {IDC_START_MENU, IDC_DESKTOP_ICON, IDC_QUICK_LAUNCH_ICON}) CheckDlgButton(dialog, id, BST_CHECKED);
    ASSERT_EQ(EndedWith(RunInstallation(dialog)), 0);
    EXPECT_TRUE(FileExists(Installed("ReadMe.txt")));
    EXPECT_NE(PathMissing((programs + "\\" + SAMPLE_GROUP).c_str()), 0);
    EXPECT_FALSE(FileExists(DesktopPath() + "\\" + SAMPLE_GROUP + ".lnk"));
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].text, std::string(SAMPLE_GROUP) + " has been successfully installed.");
}

// ---- A reinstall that fails leaves the earlier installation whole

// What the destination holds: each file's text, attributes and time.
struct FileState {
    std::string text;
    DWORD attributes;
    uint32_t time;
    bool operator==(const FileState& o) const { return text == o.text && attributes == o.attributes && time == o.time; }
};
std::map<std::string, FileState> FolderState(const std::string& folder) {
    std::map<std::string, FileState> state;
    for (const auto& [name, text] : FolderContents(folder)) {
        const std::string path = folder + "\\" + name;
        state[name] = {text, GetFileAttributesA(path.c_str()), LocalDosTime(path)};
    }
    return state;
}

TEST_F(Installation, AFailedReinstallLeavesEveryFileAsItWas) {
    VersionArchive(1, false).WriteTo(archive);
    SealArchive(archive);
    Open();
    ASSERT_EQ(EndedWith(RunInstallation(dialog)), 0);
    ASSERT_EQ(FolderContents(destination), VersionFiles(1));
    // A read-only and hidden file, and one of another time, stay so.
    ASSERT_TRUE(SetFileAttributesA(Installed("ReadMe.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    const auto before = FolderState(destination);

    // Before, each entry replaced its file as soon as it was checked: the
    // entries ahead of the damaged main program were new after this run.
    VersionArchive(2, true).WriteTo(archive);
    SealArchive(archive);
    EXPECT_EQ(EndedWith(RunInstallation(dialog)), EXTRACT_BAD_CRC);
    EXPECT_EQ(FolderState(destination), before);  // no temporary file left behind either
    const std::string uninstallKey =
        std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + SAMPLE_GROUP;
    EXPECT_EQ(ReadRegistryString(registry.machine(), uninstallKey, "DisplayVersion"), "1.0");
    ASSERT_EQ(recorder.messages().size(), 2u);
    EXPECT_EQ(recorder.messages()[1].text, "Broken file, please download again.");
    // The dialog takes input again for another try.
    for (int id : {IDC_INSTALL, IDCANCEL, IDC_DESTINATION, IDC_LANGUAGES, IDC_EDITION})
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
    SetFileAttributesA(Installed("ReadMe.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A file held open by a program fails the run when it is to be moved
// aside, after every new file was written: all of them go again.
TEST_F(Installation, AFileInUseFailsTheRunAndKeepsEveryOldFile) {
    VersionArchive(1, false).WriteTo(archive);
    SealArchive(archive);
    Open();
    ASSERT_EQ(EndedWith(RunInstallation(dialog)), 0);
    const auto before = FolderState(destination);
    // Open as a program keeps a file it uses: nobody may delete it meanwhile.
    HANDLE inUse =
        CreateFileA(Installed("Kedit.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);
    VersionArchive(2, false).WriteTo(archive);
    SealArchive(archive);
    int result = EndedWith(RunInstallation(dialog));
    CloseHandle(inUse);
    EXPECT_EQ(result, INSTALL_PLACE_FAILED);
    EXPECT_EQ(FolderState(destination), before);
    ASSERT_EQ(recorder.messages().size(), 2u);
    EXPECT_EQ(recorder.messages()[1].text, SystemText(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(recorder.messages()[1].type, static_cast<UINT>(MB_ICONERROR));

    // Free again, the same setup installs.
    EXPECT_EQ(EndedWith(RunInstallation(dialog)), 0);
    EXPECT_EQ(FolderContents(destination), VersionFiles(2));
}

// A killed run leaves files under names of its own; the next run deletes
// them (read-only ones too), and nothing else of those that look alike.
TEST_F(Installation, WhatAKilledRunLeftIsRemovedByTheNextOne) {
    Open();
    ASSERT_EQ(CreateDirectoryChain(destination.c_str()), DIRCHAIN_OK);
    const std::map<std::string, std::string> others = {{"~0", "the short names of before: anyone's"},
                                                       {"~setupkit-notes.txt", "the user's"}};
    for (const auto& [name, text] : others) WriteFileBytes(Installed(name.c_str()), BytesOf(text));
    for (const char* leftover : {"~setupkit-new-0", "~setupkit-new-1F", "~setupkit-old-3"})
        WriteFileBytes(Installed(leftover), BytesOf("cut short"));
    SetFileAttributesA(Installed("~setupkit-old-3").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_EQ(EndedWith(RunInstallation(dialog)), 0);
    auto contents = FolderContents(destination);
    for (const auto& [name, text] : others) {
        EXPECT_EQ(contents[name], text) << name;
        contents.erase(name);
    }
    for (const auto& [name, text] : contents) EXPECT_NE(name.rfind("~setupkit-", 0), 0u) << name;
    EXPECT_EQ(contents.at("Kedit.exe"), "xp main program");
}

// ---- An upgrade removes what the previous version installed and this
// run does not write

namespace {

// A previous version of the sample product in folder as its UnInst.exe
// (with our data: group, and each name with the version it installed)
// tells it: Ports.dat, dropped since, still as installed (read-only and
// hidden, to show it comes back whole after a failure); Notes.dat, which
// the user changed; Prog_fr.txt, for a language left unticked now;
// ReadMe.txt, which the new version replaces; and Own.txt, the user's own,
// which is not listed.
void PlacePreviousVersion(const std::string& folder, const std::string& group) {
    ASSERT_EQ(CreateDirectoryChain(folder.c_str()), DIRCHAIN_OK);
    const std::map<std::string, std::string> installed = {{"Ports.dat", "ports v1"},
                                                          {"Notes.dat", "notes as installed"},
                                                          {"Prog_fr.txt", "notes v1"},
                                                          {"ReadMe.txt", "read me v1"}};
    UninstallFacts facts;
    facts.productId = SAMPLE_ID;
    facts.groupName = group;
    facts.windowClass = SAMPLE_CLASS;
    facts.installLocationKey = "Software\\Kelmora";
    facts.uninstallKey = std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + group;
    for (const auto& [name, text] : installed) {
        const Bytes bytes = BytesOf(text);
        facts.names.push_back({name, {{static_cast<uint32_t>(bytes.size()), Crc32(bytes)}}});
        WriteFileBytes(folder + "\\" + name, bytes);
    }
    facts.names.push_back({"UnInst.exe", {}});
    Bytes uninstaller = BytesOf("uninstaller v1");
    const std::vector<uint8_t> trailer = UninstallTrailer(facts);
    uninstaller.insert(uninstaller.end(), trailer.begin(), trailer.end());
    WriteFileBytes(folder + "\\UnInst.exe", uninstaller);
    WriteFileBytes(folder + "\\Notes.dat", BytesOf("notes the user changed"));
    WriteFileBytes(folder + "\\Own.txt", BytesOf("the user's own"));
    SetFileAttributesA((folder + "\\Ports.dat").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace

TEST_F(Installation, AnUpgradeRemovesThePreviousVersionsFilesThatItDoesNotWrite) {
    PlacePreviousVersion(destination, SAMPLE_GROUP);
    VersionArchive(2, false).WriteTo(archive);
    SealArchive(archive);
    Open();
    UntickFrench(dialog);
    ASSERT_EQ(EndedWith(RunInstallation(dialog)), 0);
    std::map<std::string, std::string> expected = VersionFiles(2);
    expected.erase("Prog_fr.txt");
    expected.erase("Prog_fr.LNG");
    expected["Notes.dat"] = "notes the user changed";
    expected["Own.txt"] = "the user's own";
    EXPECT_EQ(FolderContents(destination), expected);  // no backup left behind either
}

// Another product's uninstaller in the folder (two products installed into
// one): ours would replace it, and that product's quiet uninstall would
// then remove this one. The run is refused before anything is written,
// with a message; that product's files and uninstaller stay as they are.
TEST_F(Installation, AnotherProductsUninstallerInTheFolderRefusesIt) {
    PlacePreviousVersion(destination, "Another Product");
    const auto before = FolderContents(destination);
    VersionArchive(2, false).WriteTo(archive);
    SealArchive(archive);
    Open();
    EXPECT_EQ(EndedWith(RunInstallation(dialog)), INSTALL_OTHER_PRODUCT);
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].text, "Another product is installed in this folder.");
    EXPECT_EQ(FolderContents(destination), before);
    SetFileAttributesA(Installed("Ports.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A failure after the previous version's files were set aside (a file in
// use, found when the old files are moved) puts them back as they were.
TEST_F(Installation, AFailedUpgradeKeepsThePreviousVersionsFiles) {
    PlacePreviousVersion(destination, SAMPLE_GROUP);
    VersionArchive(2, false).WriteTo(archive);
    SealArchive(archive);
    Open();
    UntickFrench(dialog);
    const auto before = FolderState(destination);
    HANDLE inUse =
        CreateFileA(Installed("ReadMe.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(inUse, INVALID_HANDLE_VALUE);
    const int result = EndedWith(RunInstallation(dialog));
    CloseHandle(inUse);
    EXPECT_EQ(result, INSTALL_PLACE_FAILED);
    EXPECT_EQ(FolderState(destination), before);
    SetFileAttributesA(Installed("Ports.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
}

namespace {

// count zero bytes, packed with the version-2.0 method: a small archive
// whose entry unpacks to far more.
TestEntry PackedZeros(const std::string& name, size_t count) {
    TestEntry entry;
    entry.name = name;
    entry.data.assign(count, 0);
    LzEncoder* encoder = CreateLzEncoder(
        1, count,
        [](void* user, const uint8_t* data, size_t size, bool) {
            Bytes* packed = static_cast<Bytes*>(user);
            packed->insert(packed->end(), data, data + size);
        },
        &entry.packed);
    BeginLzEntry(encoder, false);
    FeedLzEntry(encoder, entry.data.data(), entry.data.size());
    EndLzEntry(encoder);
    FinishLzEncoder(encoder);
    DestroyLzEncoder(encoder);
    entry.usePacked = true;
    entry.method = 0x31;
    return entry;
}

// The error Windows gives for a write of more than limit bytes into a new
// file, or 0 when such a write goes through.
DWORD ErrorOfAWritePast(const std::string& path, size_t limit) {
    Bytes chunk(1 << 20, 'x');
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD error = 0;
    for (size_t written = 0; written <= limit && !error; written += chunk.size()) {
        DWORD n = 0;
        if (!WriteFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &n, nullptr) || n != chunk.size())
            error = GetLastError();
    }
    CloseHandle(file);
    DeleteFileA(path.c_str());
    return error;
}

}  // namespace

// A full disk, as a file-size limit gives one: CTest runs this case as
// setup_win_write_failure under "ulimit -f", with the limit in bytes in
// SETUPKIT_FILE_SIZE_LIMIT.
TEST_F(Installation, AWriteThatFailsShowsTheSystemsTextAndKeepsTheOldFile) {
    const char* limitText = getenv("SETUPKIT_FILE_SIZE_LIMIT");
    if (!limitText) GTEST_SKIP() << "runs under a file-size limit only (CTest setup_win_write_failure)";
    const size_t limit = strtoull(limitText, nullptr, 10);
    const DWORD expected = ErrorOfAWritePast(target.File("probe"), limit);
    ASSERT_NE(expected, 0u) << "the file-size limit is not in force";

    VersionArchive(1, false).WriteTo(archive);
    SealArchive(archive);
    Open();
    ASSERT_EQ(EndedWith(RunInstallation(dialog)), 0);
    ArchiveWriter larger;
    larger.Add(Entry("xp\\SETUP.INF", SampleInf()));
    larger.Add(Entry("ReadMe.txt", "read me v2"));
    larger.Add(PackedZeros("xp\\UnInst.exe", limit + (1 << 20)));
    larger.WriteTo(archive);
    SealArchive(archive);
    int result = EndedWith(RunInstallation(dialog));
    EXPECT_NE(result, 0);
    // No partial or temporary file, and the complete ReadMe.txt of version 2
    // is gone again too.
    EXPECT_EQ(FolderContents(destination), VersionFiles(1));
    // Before, every failure but one showed "Broken file, please download again."
    EXPECT_EQ(result, EXTRACT_WRITE_FAILED);
    ASSERT_EQ(recorder.messages().size(), 2u);
    EXPECT_EQ(recorder.messages()[1].text, SystemText(expected));
}

// ---- Paths and names Windows treats specially

TEST_F(Installation, APathThatDoesNotFitEndsTheRunBeforeItsEntryIsWritten) {
    const std::string fits = "ReadMe.txt", tooLong = "ReadMe-the-long-version.txt";
    ArchiveWriter product;
    product.Add(Entry("xp\\SETUP.INF", SampleInf()));
    product.Add(Entry(fits, "read me"));
    product.Add(Entry(tooLong, "read me at length"));
    product.WriteTo(archive);
    SealArchive(archive);
    Open();
    // destination + "\\" + fits is 259 characters; the longer name is not.
    std::string folder = target.File("");
    folder += std::string(259 - 1 - fits.size() - folder.size(), 'd');
    ASSERT_EQ(folder.size() + 1 + fits.size(), 259u);
    SetDlgItemTextA(dialog, IDC_DESTINATION, folder.c_str());

    // Before, the entry was written under its name cut to fit, where
    // another entry could meet it; now nothing is written at all.
    EXPECT_EQ(EndedWith(RunInstallation(dialog)), INSTALL_NAME_TOO_LONG);
    EXPECT_NE(PathMissing(folder.c_str()), 0);
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].text, SystemText(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_FALSE(RegistryKeyExists(registry.user(), "Software\\Kelmora"));
}

TEST_F(Installation, NamesWindowsTreatsSpeciallyAreSkipped) {
    ArchiveWriter product;
    product.Add(Entry("xp\\SETUP.INF", SampleInf()));
    for (const char* name : {"NUL.txt", "xp\\CON", "com1.log", "ReadMe.", "ReadMe ", "ReadMe:stream", "what?.txt"})
        product.Add(Entry(name, std::string("special ") + name));
    product.Add(Entry("ReadMe", "read me"));
    product.WriteTo(archive);
    SealArchive(archive);
    Open();
    EXPECT_EQ(EndedWith(RunInstallation(dialog)), 0);
    const auto contents = FolderContents(destination);
    ASSERT_EQ(contents.size(), 1u);
    EXPECT_EQ(contents.at("ReadMe"), "read me");
}

TEST_F(Installation, AGroupThatLeadsOutsideInstallsNothing) {
    ArchiveWriter product;
    product.Add(Entry("xp\\SETUP.INF", std::string("ID=") + SAMPLE_ID + "\r\nGroup=..\\..\\SetupkitEscaped\r\n"));
    product.Add(Entry("xp\\Kedit.exe", "main program"));
    product.WriteTo(archive);
    SealArchive(archive);
    dialog = CreateSetupDialog();
    ASSERT_NE(dialog, nullptr);
    // The setup counts as broken from the start; the destination it offers
    // does not lead outside the programs folder.
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].text, "Broken file, please download again.");
    EXPECT_EQ(ControlText(dialog, IDC_DESTINATION), target.path().string() + "\\");

    SetDlgItemTextA(dialog, IDC_DESTINATION, destination.c_str());
    EXPECT_EQ(EndedWith(RunInstallation(dialog)), INSTALL_BAD_GROUP);
    ASSERT_EQ(recorder.messages().size(), 2u);
    EXPECT_EQ(recorder.messages()[1].text, "Broken file, please download again.");
    EXPECT_NE(PathMissing(destination.c_str()), 0);
    EXPECT_FALSE(RegistryKeyExists(registry.user(), "Software\\Kelmora"));
    EXPECT_FALSE(RegistryKeyExists(registry.machine(), "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
    EXPECT_NE(PathMissing((programs + "\\..\\..\\SetupkitEscaped").c_str()), 0);
}

// ---- Answering while it works

namespace {

// What a thread that keeps asking the dialog saw while it worked.
struct DialogWatch {
    HWND dialog = nullptr;
    volatile bool done = false;
    int unanswered = 0, probes = 0;
    bool okDisabled = true;
    std::vector<std::string> statuses;  // each new text of the status line
};

DWORD WINAPI WatchDialog(LPVOID parameter) {
    DialogWatch* w = static_cast<DialogWatch*>(parameter);
    while (!w->done) {
        DWORD_PTR answer = 0;
        ++w->probes;
        if (!SendMessageTimeoutA(w->dialog, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &answer)) ++w->unanswered;
        char text[PATH_CAPACITY] = {};
        SendMessageTimeoutA(GetDlgItem(w->dialog, IDC_STATUS), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                            SMTO_NORMAL, 1000, &answer);
        if (text[0] && (w->statuses.empty() || w->statuses.back() != text)) {
            w->statuses.push_back(text);
            w->okDisabled &= !IsWindowEnabled(GetDlgItem(w->dialog, IDC_INSTALL));
        }
        Sleep(10);
    }
    return 0;
}

}  // namespace

TEST_F(Installation, TheDialogAnswersWhileALargeProductInstalls) {
    // About 200 MB stored: each file takes a while to write.
    TempDir productDir;
    const auto in = [&productDir](const std::string& name) { return productDir.File(name); };
    CreateDirectoryA(in("xp").c_str(), nullptr);
    WriteFileBytes(in("xp\\SETUP.INF"), BytesOf(SampleInf()));
    WriteFileBytes(in("xp\\Kedit.exe"), BytesOf("main program"));
    const Bytes block = RandomBytes(1 << 20, 7);
    const std::vector<std::string> large = {"Data1.bin", "Data2.bin", "Data3.bin", "Data4.bin"};
    for (const std::string& name : large) {
        HANDLE file = CreateFileA(in(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        for (int i = 0; i < 50; ++i) {
            DWORD n = 0;
            WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &n, nullptr);
        }
        CloseHandle(file);
    }
    PackOptions options;
    options.productDir = productDir.path();
    options.output = files.File("Large.exe");
    options.level = 0;
    options.verify = false;
    PackReport report;
    ASSERT_EQ(PackProduct(options, &report), PACK_OK);
    UseArchive(options.output.string());
    Open();

    // Before, the run held the dialog's thread: no message was handled, the
    // status line was never painted, and Windows called it "Not responding".
    DialogWatch watch;
    watch.dialog = dialog;
    HANDLE watcher = CreateThread(nullptr, 0, WatchDialog, &watch, 0, nullptr);
    EXPECT_EQ(EndedWith(RunInstallation(dialog)), 0);
    // Answering here too, until the watcher has seen that the run is over.
    watch.done = true;
    while (MsgWaitForMultipleObjects(1, &watcher, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) PumpMessages();
    CloseHandle(watcher);

    EXPECT_GT(watch.probes, 0);
    EXPECT_EQ(watch.unanswered, 0);
    EXPECT_TRUE(watch.okDisabled);
    // The status line shows the large files one after the other.
    std::vector<std::string> seen;
    for (const std::string& status : watch.statuses)
        for (const std::string& name : large)
            if (status == Installed(name.c_str())) seen.push_back(name);
    EXPECT_EQ(seen, large);
    EXPECT_EQ(ReadFileBytes(Installed("Data4.bin")).size(), 50u << 20);
}

// ---- The modal dialog, driven as a user would

namespace {

// What a user does in the dialog: presses a button, or the close box, or Esc.
constexpr int PRESS_CLOSE_BOX = -1;
constexpr int PRESS_ESCAPE = -2;

struct Click {
    DWORD dialogThread;
    // In order: button ids (sent, so that an installation one starts has
    // ended when the next comes), then at most one PRESS_ that ends it.
    std::vector<int> presses;
    std::string destination;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) != "#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Waits for the modal dialog to show, then presses what the click says.
DWORD WINAPI PressButton(LPVOID parameter) {
    Click* click = static_cast<Click*>(parameter);
    HWND dialog = nullptr;
    while (!dialog) {
        EnumThreadWindows(click->dialogThread, FindDialog, reinterpret_cast<LPARAM>(&dialog));
        if (!dialog) Sleep(10);
    }
    SendDlgItemMessageA(dialog, IDC_DESTINATION, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(click->destination.c_str()));
    for (int press : click->presses) {
        if (press == PRESS_CLOSE_BOX)
            PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        else if (press == PRESS_ESCAPE)
            PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0);  // the dialog's loop makes it IDCANCEL
        else
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), 0);
    }
    return 0;
}

INT_PTR RunModal(Click& click) {
    click.dialogThread = GetCurrentThreadId();
    HANDLE presser = CreateThread(nullptr, 0, PressButton, &click, 0, nullptr);
    INT_PTR result =
        DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SETUP), nullptr, SetupDialogProc, 0);
    WaitForSingleObject(presser, INFINITE);
    CloseHandle(presser);
    return result;
}

}  // namespace

TEST_F(Installation, OkInTheModalDialogInstallsAndCloses) {
    Click click = {0, {IDC_INSTALL}, destination};
    EXPECT_EQ(RunModal(click), SETUP_INSTALLED);
    EXPECT_EQ(Text(Installed("Kedit.exe")), "xp main program");
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].text, std::string(SAMPLE_GROUP) + " has been successfully installed.");
}

// The dialog's result is the program's exit code: 1602 for a user who
// left before anything failed, 1603 for one who left after a failure was
// shown (a broken setup's at the start too), 0 once it installed.
TEST_F(Installation, TheDialogsResultSaysHowItEnded) {
    const std::string inTheWay = files.File("in the way");  // a file where a folder would have to be
    WriteFileBytes(inTheWay, BytesOf("a file"));
    const std::string failing = inTheWay + "\\Sample Editor";
    const Bytes whole = SampleArchive().bytes();
    const Bytes cutShort(whole.begin(), whole.begin() + whole.size() / 2);
    const struct {
        const char* what;
        std::vector<int> presses;
        std::string destination;
        const Bytes* archive;
        INT_PTR result;
        size_t messages;
    } cases[] = {
        {"Cancel", {IDCANCEL}, destination, &whole, SETUP_CANCELLED, 0},
        {"the close box", {PRESS_CLOSE_BOX}, destination, &whole, SETUP_CANCELLED, 0},
        {"Esc", {PRESS_ESCAPE}, destination, &whole, SETUP_CANCELLED, 0},
        {"OK without a destination, then Cancel", {IDC_INSTALL, IDCANCEL}, "", &whole, SETUP_CANCELLED, 0},
        // Refused before anything was written: no failed installation.
        {"a relative destination, then Cancel", {IDC_INSTALL, IDCANCEL}, "Sample Editor", &whole, SETUP_CANCELLED, 1},
        {"a failed run, then Cancel", {IDC_INSTALL, IDCANCEL}, failing, &whole, SETUP_FAILED, 1},
        {"a failed run, then the close box", {IDC_INSTALL, PRESS_CLOSE_BOX}, failing, &whole, SETUP_FAILED, 1},
        {"a broken setup, then Cancel", {IDCANCEL}, destination, &cutShort, SETUP_FAILED, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(archive, *c.archive);
        SealArchive(archive);
        // What the pre-scan reads, as a program starting anew has it.
        for (char* field : {state->productId, state->groupName, state->windowClass, state->languageBaseName})
            field[0] = 0;
        const size_t before = recorder.messages().size();
        Click click = {0, c.presses, c.destination};
        EXPECT_EQ(RunModal(click), c.result);
        EXPECT_EQ(recorder.messages().size() - before, c.messages);
        EXPECT_NE(PathMissing(destination.c_str()), 0);
    }
}

TEST_F(Installation, CancelAndTheCloseBoxLeaveARunningCopyAlone) {
    // Before, the closer started as the dialog opened and destroyed every
    // window of the product's class, unsaved work and all.
    RunningProduct product(true);
    for (int press : {IDCANCEL, PRESS_CLOSE_BOX}) {
        Click click = {0, {press}, destination};
        EXPECT_EQ(RunModal(click), SETUP_CANCELLED);
    }
    EXPECT_TRUE(product.Running());
    EXPECT_TRUE(product.events().empty());
    EXPECT_NE(PathMissing(destination.c_str()), 0);
}

// A copy that stays after WM_CLOSE (its user chose to keep working) is
// never sent anything else: the user is asked to close it, and Cancel goes
// back to the dialog with nothing written.
TEST_F(Installation, ACopyThatStaysIsLeftToItsUserAndCancelWritesNothing) {
    RunningProduct product(false);
    Open();
    EXPECT_EQ(EndedWith(RunInstallation(dialog)), INSTALL_CANCELLED);
    ASSERT_EQ(recorder.messages().size(), 1u);  // the question alone: a cancel shows nothing more
    EXPECT_EQ(recorder.messages()[0].text, std::string("Please close ") + SAMPLE_GROUP + ", then press Retry.");
    EXPECT_EQ(recorder.messages()[0].caption, "Setup Sample Editor 3.0");
    EXPECT_EQ(recorder.messages()[0].type, static_cast<UINT>(MB_RETRYCANCEL | MB_ICONEXCLAMATION));
    EXPECT_TRUE(product.Running());
    // Before, a window that stayed was sent WM_DESTROY.
    EXPECT_EQ(product.events(), std::vector<std::string>{"close"});
    EXPECT_NE(PathMissing(destination.c_str()), 0);
    EXPECT_FALSE(RegistryKeyExists(registry.user(), "Software\\Kelmora"));
    for (int id : {IDC_INSTALL, IDCANCEL, IDC_DESTINATION}) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
}

// Retry asks again; once the user has closed the copy, the run goes on.
TEST_F(Installation, RetryAfterTheUserClosedTheCopyInstalls) {
    RunningProduct product(false);
    Open();
    recorder.AnswerWith([&product](const RecordedMessage& box) {
        if (box.type != static_cast<UINT>(MB_RETRYCANCEL | MB_ICONEXCLAMATION)) return IDOK;
        product.Quit();
        return IDRETRY;
    });
    EXPECT_EQ(EndedWith(RunInstallation(dialog)), 0);
    ASSERT_EQ(recorder.messages().size(), 2u);
    EXPECT_EQ(recorder.messages()[1].text, std::string(SAMPLE_GROUP) + " has been successfully installed.");
    EXPECT_EQ(product.events(), std::vector<std::string>{"close"});
    EXPECT_EQ(Text(Installed("Kedit.exe")), "xp main program");
}

// A copy that takes its time over WM_CLOSE (its save question open, or
// hung) is waited for a few seconds only: the user is asked while it still
// works on the request, which it answers only after the run has ended.
TEST_F(Installation, ACopyBusyWithTheRequestIsNotWaitedFor) {
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    RunningProduct product(
        true, [](void* event) { WaitForSingleObject(event, 120000); }, release);
    Open();
    EXPECT_EQ(EndedWith(RunInstallation(dialog)), INSTALL_CANCELLED);
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].type, static_cast<UINT>(MB_RETRYCANCEL | MB_ICONEXCLAMATION));
    SetEvent(release);
    product.WaitUntilGone();
    CloseHandle(release);
    EXPECT_NE(PathMissing(destination.c_str()), 0);
}

TEST_F(Installation, OkAsksARunningCopyToCloseBeforeAnythingIsExtracted) {
    struct Seen {
        std::string destination;
        size_t files = 99;
    } seen = {destination};
    RunningProduct product(
        true,
        [](void* p) {
            Seen* s = static_cast<Seen*>(p);
            s->files = FolderContents(s->destination).size();
        },
        &seen);
    Click click = {0, {IDC_INSTALL}, destination};
    EXPECT_EQ(RunModal(click), SETUP_INSTALLED);
    product.WaitUntilGone();
    EXPECT_EQ(product.events(), std::vector<std::string>{"close"});
    EXPECT_EQ(seen.files, 0u);
    EXPECT_EQ(Text(Installed("Kedit.exe")), "xp main program");
}
