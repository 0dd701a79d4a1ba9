// The real Setup.exe run as deployment tools and package managers run it:
// its command line (/S, /PASSIVE, /D=, /EDITION=, /LANG=, /SHORTCUTS=,
// /LOG=, /ALLOWDOWNGRADE), each of its exit codes, one run of a product at
// a time, a file in use that goes at the next restart, and the uninstaller
// under /S /LOG=. Each case in a fresh Wine prefix (run_case.sh).
#include "driven_setup.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// A log line without its time stamp ("2027-01-03 20:15:02 ").
std::string Unstamped(const std::string& line) { return line.size() > 20 ? line.substr(20) : line; }

bool HasLine(const std::vector<std::string>& lines, const std::string& wanted) {
    for (const std::string& line : lines)
        if (Folded(Unstamped(line)) == Folded(wanted)) return true;
    return false;
}

}  // namespace

class UnattendedSetup : public DrivenSetup {
protected:
    // The setup at path with arguments, run to its end: its exit code.
    DWORD Run(const std::string& path, const std::string& arguments) {
        StartedProgram program;
        if (!program.Start(path, arguments)) {
            ADD_FAILURE() << "cannot start " << path;
            return 0xFFFFFFFF;
        }
        const DWORD code = program.WaitForExit(INSTALL_MS);
        Print(path + " " + arguments + " ended with " + std::to_string(code) + "\n");
        return code;
    }
    // Its log's lines, as printed.
    std::vector<std::string> ReadLog(const std::string& path) {
        const std::string text = ReadWholeFile(path);
        Print("The log " + path + ":\n" + text);
        EXPECT_TRUE(text.size() > 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) << "no line ends the log";
        return Lines(text);
    }
    std::string LogPath(const char* name) const { return downloads + "\\" + name; }
};

// /S: no window at all, the dialog's presets (every language, the XP
// edition here, the programs folder), the Start menu and desktop shortcuts
// but never Quick Launch (a user's folder), and a log that tells it all
// with the exit code last.
TEST_F(UnattendedSetup, SilentInstallsWhatTheDialogWouldPreset) {
    ASSERT_EQ(SHCreateDirectoryExA(nullptr, QuickLaunchFolder().c_str(), nullptr), ERROR_SUCCESS);
    const std::string log = LogPath("setup log.txt");
    EXPECT_EQ(Run(setup, "/S \"/LOG=" + log + "\""), INSTALLED);
    ExpectInstalled(defaultDestination, "xp", {});
    ExpectShortcuts(defaultDestination, {true, true, false});

    const std::vector<std::string> lines = ReadLog(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(StartsWith(Unstamped(lines.front()), "Command line: ")) << lines.front();
    EXPECT_EQ(Unstamped(lines.back()), "Exit code 0");
    EXPECT_TRUE(HasLine(lines, std::string("Product: ") + GROUP + " " + VERSION));
    EXPECT_TRUE(HasLine(lines, "Destination (programs folder): " + defaultDestination));
    EXPECT_TRUE(HasLine(lines, "Edition: xp"));
    EXPECT_TRUE(HasLine(lines, "Languages left out: none"));
    EXPECT_TRUE(HasLine(lines, "Shortcuts: startmenu desktop"));
    for (const std::string& name : ExpectedFiles("xp", {}).names)
        EXPECT_TRUE(HasLine(lines, "Installed " + defaultDestination + "\\" + name)) << name;
    EXPECT_TRUE(HasLine(lines, "Registry key HKEY_LOCAL_MACHINE\\" + UninstallKeyPath(GROUP)));
    EXPECT_TRUE(HasLine(lines, "  DisplayVersion = " + std::string(VERSION)));
    EXPECT_TRUE(HasLine(
        lines, "Shortcut " + DesktopFolder() + "\\" + GROUP + ".lnk -> " + defaultDestination + "\\" + MAIN_PROGRAM));
    EXPECT_TRUE(HasLine(lines, "Installed"));
}

// Every choice on the command line: the other edition, two of the
// languages (in any case), no shortcuts, a destination with blanks that
// takes the rest of the line.
TEST_F(UnattendedSetup, SilentTakesTheDestinationEditionLanguagesAndShortcuts) {
    const std::string destination = "C:\\My Tools\\Kelmora Notes";
    EXPECT_EQ(Run(setup, "/S /EDITION=9x /LANG=fr,US /SHORTCUTS=none /D=" + destination), INSTALLED);
    ExpectInstalled(destination, "9x", {"DE", "IT"});
    ExpectShortcuts(destination, {false, false, false});
}

// A setup whose archive was swapped, under its name, for another of the
// same length (its stub and seal as they were, every checksum of the other
// archive right) installs nothing: the seal names other bytes. The setup
// the stub was made for installs.
TEST_F(UnattendedSetup, SilentInstallsOnlyTheSealedArchive) {
    const std::string log = LogPath("swapped.txt");
    EXPECT_EQ(Run(Version2("SETUPKIT_DRIVER_SETUP_SWAPPED"), "/S \"/LOG=" + log + "\""), FAILED);
    EXPECT_EQ(GetFileAttributesA(defaultDestination.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing installed";
    const std::vector<std::string> lines = ReadLog(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(HasLine(lines, "Archive and seal differ"));
    EXPECT_EQ(Unstamped(lines.back()), "Exit code 1603");
    EXPECT_EQ(Run(Version2("SETUPKIT_DRIVER_SETUP_STORED"), "/S"), INSTALLED);
    for (const std::string& name : ExpectedFiles("xp", {}).names)  // packed at another time: names only
        EXPECT_NE(GetFileAttributesA((defaultDestination + "\\" + name).c_str()), INVALID_FILE_ATTRIBUTES) << name;
}

// Deployment tools run setups as SYSTEM with no desktop: /S needs none.
// This case runs with no X display at all (SETUPKIT_NO_DISPLAY).
TEST_F(UnattendedSetup, SilentWithoutADisplay) {
    EXPECT_EQ(Run(setup, "/S"), INSTALLED);
    ExpectInstalled(defaultDestination, "xp", {});
    ExpectShortcuts(defaultDestination, {true, true, false});
}

// /PASSIVE: the dialog, its progress, nobody needed; no final message (a
// message box would wait for a click: the setup ends by itself).
TEST_F(UnattendedSetup, PassiveFinishesByItself) {
    StartedProgram program;
    HWND dialog = Start(&program, setup, "/PASSIVE");
    ASSERT_NE(dialog, nullptr);
    bool barSeen = false;
    for (DWORD waited = 0; waited < INSTALL_MS && program.Running(); ++waited) {
        barSeen |= IsWindowVisible(GetDlgItem(dialog, IDC_PROGRESS)) != FALSE;
        Sleep(1);
    }
    EXPECT_EQ(program.WaitForExit(EXIT_MS), INSTALLED);
    EXPECT_TRUE(barSeen) << "the progress bar never showed";
    ExpectInstalled(defaultDestination, "xp", {});
}

// One setup or uninstaller of a product at a time, whoever runs it; setups
// of two products do not wait for each other.
TEST_F(UnattendedSetup, OneRunOfAProductAtATime) {
    StartedProgram first;
    HWND dialog = Start(&first, setup);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Run(setup, "/S"), ANOTHER_RUNNING);
    StartedProgram second;
    ASSERT_TRUE(second.Start(setup));
    MessageBoxView box = AwaitMessage(second);
    EXPECT_EQ(box.text, texts.anotherSetup);
    ASSERT_TRUE(AnswerMessageBox(box));
    EXPECT_EQ(second.WaitForExit(EXIT_MS), ANOTHER_RUNNING);
    EXPECT_EQ(Run(Version2("SETUPKIT_DRIVER_SETUP_OTHER"), "/S"), INSTALLED) << "another product's setup";
    ExpectNothingInstalled(defaultDestination);
    ClickButton(dialog, IDCANCEL);
    EXPECT_EQ(first.WaitForExit(EXIT_MS), CANCELLED);
    EXPECT_EQ(Run(setup, "/S"), INSTALLED) << "once the first has ended";
}

// A newer version installed: /S writes nothing and says so, unless
// /ALLOWDOWNGRADE.
TEST_F(UnattendedSetup, SilentDowngradeOnlyWhenAllowed) {
    ASSERT_EQ(Run(Version2("SETUPKIT_DRIVER_SETUP_V2"), "/S"), INSTALLED);
    const Snapshot before = TakeSnapshot(defaultDestination);
    const std::string log = LogPath("downgrade.log");
    EXPECT_EQ(Run(setup, "/S /LOG=" + log), NEWER_INSTALLED);
    EXPECT_TRUE(HasLine(ReadLog(log), "Installed: 2.2, newer"));
    ExpectUnchanged(defaultDestination, before);
    bool found = false;
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, UninstallKeyPath(GROUP), "DisplayVersion", &found), "2.2");
    EXPECT_EQ(Run(setup, "/S /ALLOWDOWNGRADE"), INSTALLED);
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, UninstallKeyPath(GROUP), "DisplayVersion", &found), VERSION);
}

// A running copy that does not close: nothing is written, and the code
// says why.
TEST_F(UnattendedSetup, SilentLeavesARunningCopyAlone) {
    ASSERT_EQ(Run(setup, "/S"), INSTALLED);
    const Snapshot before = TakeSnapshot(defaultDestination);
    StartedProgram notes;
    ASSERT_TRUE(
        notes.Start(defaultDestination + "\\" + MAIN_PROGRAM, "/ignore-close \"" + downloads + "\\notes.txt\""));
    HWND window = WaitForWindow(notes, NOTES_CLASS, 0, INSTALL_MS);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Run(Version2("SETUPKIT_DRIVER_SETUP_V2"), "/S"), COPY_RUNNING);
    EXPECT_TRUE(notes.Running());
    ExpectUnchanged(defaultDestination, before);
    PostMessageA(window, WM_COMMAND, IDM_EXIT, 0);
    EXPECT_EQ(notes.WaitForExit(EXIT_MS), 0u);
}

// A file of the product that a running program holds (here: its library,
// loaded by this program, which has no window of the product's class) is
// renamed aside, its deletion registered for the next restart, and the run
// ends with 3010; the next run's sweep removes it once it is free.
TEST_F(UnattendedSetup, AFileInUseGoesAtTheNextRestart) {
    ASSERT_EQ(Run(setup, "/S"), INSTALLED);
    HMODULE library = LoadLibraryExA((defaultDestination + "\\NotesEd.dll").c_str(), nullptr, 0);
    ASSERT_NE(library, nullptr);
    const std::string log = LogPath("in use.log");
    EXPECT_EQ(Run(Version2("SETUPKIT_DRIVER_SETUP_V2"), "/S \"/LOG=" + log + "\""), RESTART_NEEDED);
    std::string aside;
    for (const InstalledFile& f : ListFolder(defaultDestination))
        if (StartsWith(f.name, "~setupkit-old-")) aside = defaultDestination + "\\" + f.name;
    ASSERT_FALSE(aside.empty()) << "nothing was set aside";
    EXPECT_TRUE(HasLine(ReadLog(log), "In use, deleted at restart: " + aside));
    const std::vector<std::string> pending = PendingRenames();
    EXPECT_TRUE(std::any_of(pending.begin(), pending.end(), [&](const std::string& p) {
        return EndsWith(Folded(p), Folded(aside));
    })) << "its deletion is not registered";
    bool found = false;
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, UninstallKeyPath(GROUP), "DisplayVersion", &found), "2.2");

    FreeLibrary(library);
    EXPECT_EQ(Run(Version2("SETUPKIT_DRIVER_SETUP_V2"), "/S"), INSTALLED);
    EXPECT_EQ(GetFileAttributesA(aside.c_str()), INVALID_FILE_ATTRIBUTES) << "the next run's sweep left it";
}

// Command lines the setup does not take: nothing is written, the usage
// names the word (not under /S), and the code is 87; a destination that is
// no full path too, as a value the setup cannot take.
TEST_F(UnattendedSetup, BadCommandLinesWriteNothing) {
    for (const char* arguments : {"/S /quiet", "/S /S", "/S /EDITION=nt", "/S /LANG=XX", "/S /SHORTCUTS=taskbar",
                                  "/S /LOG", "/S /D=relative\\path"}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(Run(setup, arguments), BAD_COMMAND_LINE);
        ExpectNothingInstalled(defaultDestination);
    }
    StartedProgram program;
    ASSERT_TRUE(program.Start(setup, "/quiet"));
    MessageBoxView box = AwaitMessage(program);
    EXPECT_TRUE(StartsWith(box.text, "Not understood: /quiet\n\nSetup [/S|/PASSIVE]")) << box.text;
    ASSERT_TRUE(AnswerMessageBox(box));
    EXPECT_EQ(program.WaitForExit(EXIT_MS), BAD_COMMAND_LINE);
    ExpectNothingInstalled(defaultDestination);
}

// The uninstaller under /S /LOG=: not while a setup of the product runs
// (1618); then everything goes, the log tells it, and a library still in
// use goes at the next restart (3010).
TEST_F(UnattendedSetup, UninstallerSilentWithALog) {
    ASSERT_EQ(Run(setup, "/S"), INSTALLED);
    {
        StartedProgram other;
        HWND dialog = Start(&other, setup);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Run(defaultDestination + "\\" + UNINSTALLER, "/S"), ANOTHER_RUNNING) << "beside a running setup";
        ClickButton(dialog, IDCANCEL);
        EXPECT_EQ(other.WaitForExit(EXIT_MS), CANCELLED);
    }
    HMODULE library = LoadLibraryExA((defaultDestination + "\\NotesEd.dll").c_str(), nullptr, 0);
    ASSERT_NE(library, nullptr);
    const std::string log = LogPath("uninstall log.txt");
    EXPECT_EQ(Run(defaultDestination + "\\" + UNINSTALLER, "/S \"/LOG=" + log + "\""), RESTART_NEEDED);
    const std::vector<std::string> lines = ReadLog(log);
    EXPECT_TRUE(HasLine(lines, "Removed " + defaultDestination + "\\" + MAIN_PROGRAM));
    EXPECT_TRUE(HasLine(lines, "In use, deleted at restart: " + defaultDestination + "\\NotesEd.dll"));
    EXPECT_TRUE(HasLine(lines, "Registry key HKEY_LOCAL_MACHINE\\" + UninstallKeyPath(GROUP) + " deleted"));
    EXPECT_EQ(Unstamped(lines.back()), "Exit code 3010");
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath(GROUP)));
    ExpectShortcuts(defaultDestination, {false, false, false});
    const std::vector<std::string> pending = PendingRenames();
    EXPECT_TRUE(std::any_of(pending.begin(), pending.end(),
                            [&](const std::string& p) { return EndsWith(Folded(p), Folded("\\NotesEd.dll")); }));
    FreeLibrary(library);
}
