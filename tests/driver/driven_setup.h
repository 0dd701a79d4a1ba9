// What the driver cases share: the sample product's facts, the texts a user
// of each interface language reads, helpers for the files, registry and
// processes a case looks at, and the DrivenSetup fixture that starts the
// setup and operates its dialog (the cases: setup_driven_test.cpp).
//
// Environment: SETUPKIT_DRIVER_SETUP (the setup program), SETUPKIT_DRIVER_
// PRODUCT (the product folder it was packed from), SETUPKIT_DRIVER_
// UNINSTALLER (the uninstaller the packer added to it as UnInst.exe, the
// product having none), SETUPKIT_DRIVER_STUB (the stub it was packed
// with), SETUPKIT_DRIVER_EPOCH (the SOURCE_DATE_EPOCH it was packed with),
// SETUPKIT_DRIVER_SCREENSHOT (a BMP file for the dialog, optional),
// SETUPKIT_EXPECT_LANGUAGE (US, DE or IT: the system locale's interface
// language, default US), SETUPKIT_DRIVER_DPI (the display's scale the
// case's prefix was given, default 96); for the update cases
// SETUPKIT_DRIVER_SETUP_V2 and SETUPKIT_DRIVER_SETUP_V2_LARGE (version 2,
// make_versions.sh), SETUPKIT_DRIVER_SETUP_OTHER (another product's setup),
// SETUPKIT_DRIVER_SETUP_STORED and SETUPKIT_DRIVER_SETUP_SWAPPED (the sample
// stored, and its stub before another archive) and
// SETUPKIT_DRIVER_SMALL_DISK (a small disk's drive, run_case.sh).
#pragma once
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "driver_win32.h"
#include "resources/resource_ids.h"
#include "samples/knotes/knotes_ids.h"
#include "tests/support/capability.h"

// The sample product's own facts (samples/product: FILE_ID.DIZ, NOTES.INF;
// samples/knotes: its main program).
inline constexpr char GROUP[] = "Kelmora Notes";
inline constexpr char PRODUCT_ID[] = "KNO";
inline constexpr char NAME_AND_VERSION[] = "Kelmora Notes 2.1";
inline constexpr char VERSION[] = "2.1";
inline constexpr char MAIN_PROGRAM[] = "KNotes.exe";
inline constexpr char NOTES_CLASS[] = "KelmoraNotesMain";
inline constexpr char NOTES_SAVE_QUESTION[] = "Save the changes to your notes?";
inline constexpr char UNINSTALLER[] = "UnInst.exe";
inline constexpr char ITALIAN[] = "Italiano";  // Notes_IT.LNG
inline constexpr char FRENCH[] =
    "Fran\xE7"
    "ais";                                             // Notes_FR.LNG, UTF-16: as the setup shows it in Windows-1252
inline constexpr char COMPANY[] = "Kelmora Software";  // NOTES.INF, "Company"
inline constexpr char PRODUCT_ICON[] = "SETUP.ICO";
inline constexpr char CLASSIC_EDITION[] = "Classic-Edition (Windows 9x/ME)";
inline constexpr char XP_EDITION[] = "XP-Edition";

// The setup's exit codes.
inline constexpr DWORD INSTALLED = 0;
inline constexpr DWORD CANCELLED = 1602;
inline constexpr DWORD FAILED = 1603;
inline constexpr DWORD RESTART_NEEDED = 3010;
inline constexpr DWORD ANOTHER_RUNNING = 1618;
inline constexpr DWORD NEWER_INSTALLED = 1638;
inline constexpr DWORD BAD_COMMAND_LINE = 87;
inline constexpr DWORD COPY_RUNNING = 32;

inline constexpr DWORD INSTALL_MS = 120000;
inline constexpr DWORD EXIT_MS = 30000;
// How long a message box that should not come is waited for.
inline constexpr DWORD NO_MESSAGE_MS = 1500;

// The interface texts as a user of each language reads them (Windows-1252).
struct Texts {
    const char* code;
    const char* caption;
    const char* cancel;
    const char* destinationLabel;
    const char* startMenu;
    const char* desktop;
    const char* quickLaunch;
    const char* languageColumn;
    const char* english;
    const char* german;
    const char* installedSuffix;
    const char* brokenFile;
    const char* relativeDestination;
    const char* destinationLink;
    const char* closeProduct;
    const char* olderVersion;  // version 2 installed, version 1 asked about
    const char* anotherSetup;  // another setup of the product runs
};
inline constexpr Texts kTexts[] = {
    {"US", "Setup", "Cancel", "Destination folder", "Put entry to Start Menu", "Create a Desktop icon",
     "Create a Quick Launch icon", "Language", "English", "German", " has been successfully installed.",
     "Broken file, please download again.",
     "Please enter the full path of the destination folder (C:\\... or \\\\server\\share\\...).",
     "The destination folder (or a folder above it) is a junction or symbolic link. Please choose another folder.",
     "Please close Kelmora Notes, then press Retry.",
     "Kelmora Notes 2.2 is installed. Replace it with the older version 2.1?",
     "Another setup of Kelmora Notes is running."},
    {"DE", "Installation", "Abbruch", "Zielpfad:", "Programmgruppe erstellen", "Desktop-Symbol anlegen",
     "Symbol in der Schnellstartleiste anlegen", "Sprache", "Englisch", "Deutsch", " wurde erfolgreich installiert.",
     "Datei besch\xE4"
     "digt, bitte neu downloaden.",
     "Bitte geben Sie den vollst\xE4"
     "ndigen Pfad des Zielordners an (C:\\... oder \\\\Server\\Freigabe\\...).",
     "Der Zielordner (oder ein Ordner dar\xFC"
     "ber) ist eine Verzeichnisverbindung oder symbolische Verkn\xFC"
     "pfung. Bitte w\xE4"
     "hlen Sie einen anderen Ordner.",
     "Bitte schlie\xDF"
     "en Sie Kelmora Notes und klicken Sie dann auf \x84"
     "Wiederholen\x93"
     ".",
     "Kelmora Notes 2.2 ist installiert. Soll es durch die \xE4"
     "ltere Version 2.1 ersetzt werden?",
     "Eine andere Installation von Kelmora Notes l\xE4"
     "uft bereits."},
    {"IT", "Installazione", "Annulla", "Destinazione", "Crea collegamento nel menu Programmi",
     "Crea un collegamento sul desktop", "Crea un collegamento nel Quick Launch", "Lingua", "English", "German",
     " \xE8 stato installato correttamente.", "File danneggiato, esegui di nuovo il download.",
     "Indicare il percorso completo della cartella di destinazione (C:\\... o \\\\server\\condivisione\\...).",
     "La cartella di destinazione (o una cartella superiore) \xE8 una giunzione o un collegamento simbolico. "
     "Scegliere un'altra cartella.",
     "Chiudere Kelmora Notes, quindi fare clic su Riprova.",
     "Kelmora Notes 2.2 \xE8 installato. Sostituirlo con la versione precedente 2.1?",
     "\xC8 gi\xE0 in corso un'altra installazione di Kelmora Notes."},
};

const Texts& ExpectedTexts();

std::string Environment(const char* name);

std::string Folded(std::string text);

bool EndsWith(const std::string& text, const std::string& suffix);

std::vector<std::string> Names(const std::vector<InstalledFile>& files);

// The programs' texts are Windows-1252; the log is UTF-8.
void Print(const std::string& text);

// The middle of the last file entry's packed data, found by walking the
// archive's blocks behind the stub (each: CRC 2, type 1, flags 2, size 2;
// a file header's packed size at byte 7); 0 when there is none.
size_t LastEntryData(const std::string& file);

std::string SystemText(DWORD code);

bool StartsWith(const std::string& text, const std::string& prefix);

std::string ProgramFilesDir();

// Where the uninstaller's copy runs: below the system's temporary folder
// when elevated, else below the user's.
std::string CopyBase();

// The files and folders of an uninstaller's copy below the base: the
// copy's folder, and its file once moved out of it.
std::vector<std::string> CopiesIn(const std::string& base);

// The paths PendingFileRenameOperations holds: what the system is to
// rename or delete at the next restart, and the mark that it waits for one.
std::vector<std::string> PendingRenames();

// After an uninstall: the copy is gone, its folder and its file, within
// the time given, and nothing of its waits for a restart.
void ExpectTheCopyGoneWithoutARestart(const std::string& base, const std::vector<std::string>& before,
                                      DWORD milliseconds);

class DrivenSetup : public ::testing::Test {
protected:
    void SetUp() override {
        ReadInScreenPixels();
        OleInitialize(nullptr);  // IShellLink for reading the shortcuts back
        product = WindowsPath(Environment("SETUPKIT_DRIVER_PRODUCT"));
        const std::string source = WindowsPath(Environment("SETUPKIT_DRIVER_SETUP"));
        ASSERT_FALSE(product.empty()) << "SETUPKIT_DRIVER_PRODUCT is not set";
        ASSERT_FALSE(source.empty()) << "SETUPKIT_DRIVER_SETUP is not set";
        // The setup as a user has it: a downloaded file of its own.
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        downloads = std::string(temp) + "setupkit-driver";
        CreateDirectoryA(downloads.c_str(), nullptr);
        setup = downloads + "\\Setup.exe";
        ASSERT_TRUE(CopyFileA(source.c_str(), setup.c_str(), FALSE)) << source;
        uninstaller = ReadWholeFile(WindowsPath(Environment("SETUPKIT_DRIVER_UNINSTALLER")));
        ASSERT_FALSE(uninstaller.empty()) << "SETUPKIT_DRIVER_UNINSTALLER names no file";
        for (const char* program : {"Setup.exe", MAIN_PROGRAM, UNINSTALLER}) PreferUnmanagedWindows(program);
        defaultDestination = ProgramFilesDir() + "\\" + GROUP;
    }
    void TearDown() override { OleUninitialize(); }

    // Starts the setup (with arguments) and waits for its dialog.
    HWND Start(StartedProgram* program, const std::string& path, const std::string& arguments = "") {
        if (!program->Start(path, arguments)) {
            ADD_FAILURE() << "cannot start " << path;
            return nullptr;
        }
        HWND dialog = WaitForSetupDialog(*program);
        EXPECT_NE(dialog, nullptr) << "no setup dialog";
        return dialog;
    }

    DialogView See(HWND dialog, const StartedProgram& program) {
        DialogView view = ReadDialog(dialog, program);
        Print(Describe(view));
        return view;
    }

    MessageBoxView AwaitMessage(const StartedProgram& program) {
        MessageBoxView box;
        EXPECT_TRUE(WaitForMessageBox(program, INSTALL_MS, &box)) << "no message box";
        Print("Message box \"" + box.caption + "\": " + box.text + "\n");
        return box;
    }

    void ExpectNoMessage(const StartedProgram& program) {
        MessageBoxView box;
        EXPECT_FALSE(WaitForMessageBox(program, NO_MESSAGE_MS, &box))
            << "unexpected message \"" << box.caption << "\": " << box.text;
    }

    // OK, the status line naming each file as it goes, the success message
    // under the dialog's caption, and the end.
    void InstallAndExpectSuccess(HWND dialog, const StartedProgram& program) {
        const DialogView view = ReadDialog(dialog, program);
        ClickButton(dialog, IDC_INSTALL);
        const std::vector<std::string> status = WatchStatusLine(dialog, program, INSTALL_MS);
        std::string shown;
        for (const std::string& text : status) shown += "  " + text + "\n";
        Print("The status line showed:\n" + shown);
        // Sampled from another process while the files go by in moments: on
        // a loaded machine the sampling may see only one of them.
        EXPECT_GE(status.size(), 1u) << "the status line did not follow the install";
        for (const std::string& text : status)
            EXPECT_TRUE(StartsWith(Folded(text), Folded(view.destination + "\\"))) << text;
        MessageBoxView box = AwaitMessage(program);
        EXPECT_EQ(box.text, std::string(GROUP) + texts.installedSuffix);
        EXPECT_EQ(box.caption, view.caption);
        EXPECT_TRUE(AnswerMessageBox(box));
        EXPECT_EQ(program.WaitForExit(EXIT_MS), INSTALLED);
    }

    // A first installation with every default.
    void InstallDefaults() {
        StartedProgram program;
        HWND dialog = Start(&program, setup);
        ASSERT_NE(dialog, nullptr);
        InstallAndExpectSuccess(dialog, program);
    }

    // The files an edition installs, by name, and where each comes from.
    struct Expected {
        std::vector<std::string> names;
        std::vector<std::string> sources;
    };
    Expected ExpectedFiles(const char* edition, const std::vector<std::string>& uncheckedCodes) const {
        std::vector<std::pair<std::string, std::string>> files;
        for (const InstalledFile& f : ListFolder(product))
            if (!EndsWith(f.name, ".INF")) files.push_back({f.name, product + "\\" + f.name});
        for (const InstalledFile& f : ListFolder(product + "\\" + edition))
            files.push_back({f.name, product + "\\" + edition + "\\" + f.name});
        files.push_back({UNINSTALLER, ""});  // added by the packer: ours
        Expected expected;
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            bool unchecked = false;
            for (const std::string& code : uncheckedCodes)
                unchecked |= Folded(file.first).find("_" + code + ".") != std::string::npos;
            if (unchecked) continue;
            expected.names.push_back(file.first);
            expected.sources.push_back(file.second);
        }
        return expected;
    }

    // An installed file holds what its source holds; our uninstaller, the
    // built one with the product's identity and its data behind it.
    void ExpectWhole(const std::string& path, const std::string& source) {
        const std::string bytes = ReadWholeFile(path);
        if (source.empty()) {
            EXPECT_GT(bytes.size(), uninstaller.size()) << path;
            EXPECT_EQ(ReadVersion(path).fileDescription, std::string(GROUP) + " Uninstall") << path;
        } else {
            EXPECT_TRUE(bytes == ReadWholeFile(source)) << path;
        }
    }

    // The files with their bytes, times and attributes, and the registry.
    void ExpectInstalled(const std::string& destination, const char* edition,
                         const std::vector<std::string>& uncheckedCodes) {
        const InstallationView view = ReadInstallation(destination, GROUP, PRODUCT_ID);
        Print("Installed into " + destination + ":\n" + Describe(view));
        const Expected expected = ExpectedFiles(edition, uncheckedCodes);
        ASSERT_EQ(Names(view.files), expected.names);
        SYSTEMTIME packed = {};
        const bool fixedTime = PackedTime(&packed);
        for (size_t i = 0; i < view.files.size(); ++i) {
            const InstalledFile& file = view.files[i];
            SCOPED_TRACE(file.name);
            ExpectWhole(destination + "\\" + file.name, expected.sources[i]);
            EXPECT_EQ(file.attributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
            if (fixedTime) {
                EXPECT_EQ(std::make_tuple(file.localTime.wYear, file.localTime.wMonth, file.localTime.wDay,
                                          file.localTime.wHour, file.localTime.wMinute, file.localTime.wSecond),
                          std::make_tuple(packed.wYear, packed.wMonth, packed.wDay, packed.wHour, packed.wMinute,
                                          packed.wSecond));
            }
        }
        EXPECT_TRUE(view.installLocationFound);
        EXPECT_EQ(view.installLocation, destination);
        // The path quoted, so that Windows never tries "C:\Program.exe".
        uint64_t installedBytes = 0;
        for (const InstalledFile& file : view.files) installedBytes += file.size;
        std::vector<std::pair<std::string, std::string>> values = view.uninstallValues;
        std::sort(values.begin(), values.end());
        EXPECT_EQ(values, (std::vector<std::pair<std::string, std::string>>{
                              {"DisplayIcon", destination + "\\" + MAIN_PROGRAM},
                              {"DisplayName", GROUP},
                              {"DisplayVersion", VERSION},
                              {"EstimatedSize", "dword:" + std::to_string((installedBytes + 1023) / 1024)},
                              {"HelpLink", "https://kelmora.example/notes/help"},
                              {"InstallLocation", destination},
                              {"NoModify", "dword:1"},
                              {"NoRepair", "dword:1"},
                              {"Publisher", "Kelmora Software"},
                              {"QuietUninstallString", "\"" + destination + "\\" + UNINSTALLER + "\" /S"},
                              {"URLInfoAbout", "https://kelmora.example/notes"},
                              {"UninstallString", "\"" + destination + "\\" + UNINSTALLER + "\""}}));
    }

    // The stored times: SOURCE_DATE_EPOCH taken as UTC, shown as local time.
    static bool PackedTime(SYSTEMTIME* time) {
        const std::string epoch = Environment("SETUPKIT_DRIVER_EPOCH");
        if (epoch.empty()) return false;
        const ULONGLONG ticks = (std::stoull(epoch) + 11644473600ull) * 10000000ull;
        FILETIME utc = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        return FileTimeToSystemTime(&utc, time) != FALSE;
    }

    struct ShortcutSet {
        bool startMenu, desktop, quickLaunch;
    };
    void ExpectShortcuts(const std::string& destination, ShortcutSet made) {
        const std::string group = ProgramsFolder() + "\\" + GROUP;
        const std::string program = destination + "\\" + MAIN_PROGRAM;
        const struct {
            std::string path, target;
            bool made;
        } links[] = {
            {group + "\\" + GROUP + ".lnk", program, made.startMenu},
            {group + "\\Uninstall.lnk", destination + "\\" + UNINSTALLER, made.startMenu},
            // The all-users desktop when elevated (as under Wine): an administrator
            // who raised the setup for another user's session gets no icon.
            {DesktopFolder() + "\\" + GROUP + ".lnk", program, made.desktop},
            {QuickLaunchFolder() + "\\" + GROUP + ".lnk", program, made.quickLaunch},
        };
        for (const auto& l : links) {
            SCOPED_TRACE(l.path);
            const LinkView link = ReadLink(l.path);
            EXPECT_EQ(link.loaded, l.made);
            if (!l.made || !link.loaded) continue;
            EXPECT_EQ(Folded(link.target), Folded(l.target));
            EXPECT_EQ(Folded(link.workingDirectory), Folded(destination));
        }
    }

    void ExpectNothingInstalled(const std::string& destination) {
        EXPECT_EQ(GetFileAttributesA(destination.c_str()), INVALID_FILE_ATTRIBUTES) << destination;
        bool found = false;
        ReadRegistryText(HKEY_CURRENT_USER, "Software\\Kelmora", PRODUCT_ID, &found);
        EXPECT_FALSE(found) << "an install location was recorded";
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath(GROUP))) << "an uninstall entry was made";
        ExpectShortcuts(destination, {false, false, false});
    }

    // After Retry: the success message, and the default installation.
    void ExpectRetryInstalled(const StartedProgram& program) {
        MessageBoxView done = AwaitMessage(program);
        EXPECT_EQ(done.text, std::string(GROUP) + texts.installedSuffix);
        EXPECT_TRUE(AnswerMessageBox(done));
        EXPECT_EQ(program.WaitForExit(EXIT_MS), INSTALLED);
        ExpectInstalled(defaultDestination, "xp", {});
    }

    // The dialog handles messages (sent from here: answered only by a
    // thread that is not blocked).
    void ExpectAnswering(HWND dialog) {
        DWORD_PTR answer = 0;
        EXPECT_TRUE(SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, NO_MESSAGE_MS, &answer))
            << "the dialog does not answer";
    }

    // What a folder holds, file by file.
    struct Snapshot {
        std::vector<InstalledFile> files;
        std::vector<std::string> bytes;
    };
    Snapshot TakeSnapshot(const std::string& folder) {
        Snapshot snapshot;
        snapshot.files = ListFolder(folder);
        for (const InstalledFile& f : snapshot.files) snapshot.bytes.push_back(ReadWholeFile(folder + "\\" + f.name));
        return snapshot;
    }
    void ExpectUnchanged(const std::string& folder, const Snapshot& before) {
        const Snapshot now = TakeSnapshot(folder);
        ASSERT_EQ(Names(now.files), Names(before.files)) << "files came, went or stayed behind";
        for (size_t i = 0; i < now.files.size(); ++i) {
            const InstalledFile& a = now.files[i];
            const InstalledFile& b = before.files[i];
            SCOPED_TRACE(a.name);
            EXPECT_EQ(a.attributes, b.attributes);
            EXPECT_EQ(std::make_tuple(a.localTime.wYear, a.localTime.wMonth, a.localTime.wDay, a.localTime.wHour,
                                      a.localTime.wMinute, a.localTime.wSecond, a.localTime.wMilliseconds),
                      std::make_tuple(b.localTime.wYear, b.localTime.wMonth, b.localTime.wDay, b.localTime.wHour,
                                      b.localTime.wMinute, b.localTime.wSecond, b.localTime.wMilliseconds));
            EXPECT_TRUE(now.bytes[i] == before.bytes[i]) << "its bytes changed";
        }
    }

    // Version 1 as a user may have it: ReadMe.txt made read-only, License.txt
    // hidden. Its snapshot.
    Snapshot PrepareVersion1(const std::string& destination) {
        EXPECT_TRUE(SetFileAttributesA((destination + "\\ReadMe.txt").c_str(),
                                       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
        EXPECT_TRUE(SetFileAttributesA((destination + "\\License.txt").c_str(),
                                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
        return TakeSnapshot(destination);
    }
    // After a failed update: the files as before, and the records of version 1.
    void ExpectVersion1(const std::string& destination, const Snapshot& before) {
        ExpectUnchanged(destination, before);
        bool found = false;
        EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, UninstallKeyPath(GROUP), "DisplayVersion", &found), VERSION);
        EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, "Software\\Kelmora", PRODUCT_ID, &found), destination);
    }

    // The setup at path run over version 1 in destination: it fails with
    // message, after its status line named a file (begun) or before, and
    // leaves version 1 as it was.
    void UpdateAndExpectVersion1(const std::string& path, const std::string& destination, const Snapshot& before,
                                 const std::string& message, bool begun) {
        StartedProgram program;
        HWND dialog = Start(&program, path);
        ASSERT_NE(dialog, nullptr);
        ClickButton(dialog, IDC_INSTALL);
        MessageBoxView box = AwaitMessage(program);
        EXPECT_EQ(box.text, message);
        ASSERT_TRUE(AnswerMessageBox(box));
        EXPECT_EQ(ReadDialog(dialog, program).status.empty(), !begun) << "the status line: when the run failed";
        ExpectVersion1(destination, before);
        ClickButton(dialog, IDCANCEL);
        EXPECT_EQ(program.WaitForExit(EXIT_MS), FAILED);
    }

    // A setup of version 2 as its user downloaded it.
    std::string Version2(const char* variable) {
        const std::string source = WindowsPath(Environment(variable));
        const std::string path = downloads + "\\" + source.substr(source.find_last_of('\\') + 1);
        EXPECT_TRUE(CopyFileA(source.c_str(), path.c_str(), FALSE)) << variable << ": " << source;
        PreferUnmanagedWindows(path.substr(path.find_last_of('\\') + 1));
        return path;
    }

    const Texts& texts = ExpectedTexts();
    std::string product, downloads, setup, defaultDestination;
    std::string uninstaller;  // the built one's bytes
};
