// The real Setup.exe of the sample product, started and operated from
// outside as a user would, one case per fresh Wine prefix (run_case.sh).
// What each case saw is printed; the checks follow the product's folder:
// the files an edition installs are its top-level files (INF files apart)
// and those directly in its edition folder, all landing in one folder.
// The environment the cases read: driven_setup.h.
#include "driven_setup.h"

// (a) Everything as the setup proposes it, on a system with a Quick Launch
// folder; under the German and Italian system locales as well.
TEST_F(DrivenSetup, Defaults) {
    ASSERT_EQ(SHCreateDirectoryExA(nullptr, QuickLaunchFolder().c_str(), nullptr), ERROR_SUCCESS);
    StartedProgram program;
    HWND dialog = Start(&program, setup);
    ASSERT_NE(dialog, nullptr);
    ExpectNoMessage(program);
    const DialogView view = See(dialog, program);
    const std::string screenshot = WindowsPath(Environment("SETUPKIT_DRIVER_SCREENSHOT"));
    if (!screenshot.empty()) {
        EXPECT_TRUE(CaptureWindow(dialog, screenshot)) << screenshot;
    }

    EXPECT_EQ(view.caption, std::string(texts.caption) + " " + NAME_AND_VERSION);
    EXPECT_EQ(view.header, NAME_AND_VERSION);
    EXPECT_EQ(view.editions, (std::vector<std::string>{CLASSIC_EDITION, XP_EDITION}));
    EXPECT_EQ(view.selectedEdition, 1) << "an NT-family system preselects the XP edition";
    EXPECT_EQ(view.okText, "&OK");
    EXPECT_EQ(view.cancelText, texts.cancel);
    EXPECT_EQ(view.destinationLabel, texts.destinationLabel);
    EXPECT_EQ(view.languageColumn, texts.languageColumn);
    for (const char* name : {texts.english, texts.german, ITALIAN, FRENCH}) {
        auto item = std::find_if(view.languages.begin(), view.languages.end(),
                                 [&](const LanguageItem& i) { return i.name == name; });
        EXPECT_TRUE(item != view.languages.end()) << name;
    }
    for (const LanguageItem& item : view.languages) EXPECT_TRUE(item.checked) << item.name;
    EXPECT_EQ(view.destination, defaultDestination);
    for (const auto& box :
         {std::make_pair(view.startMenu, texts.startMenu), std::make_pair(view.desktop, texts.desktop),
          std::make_pair(view.quickLaunch, texts.quickLaunch)}) {
        EXPECT_EQ(box.first.text, box.second);
        EXPECT_TRUE(box.first.checked && box.first.visible) << box.second;
    }

    InstallAndExpectSuccess(dialog, program);
    ExpectInstalled(defaultDestination, "xp", {});
    ExpectShortcuts(defaultDestination, {true, true, true});
}

// (b) The other edition, a language unticked, a new nested destination and
// no shortcuts, on a system without a Quick Launch folder.
TEST_F(DrivenSetup, Choices) {
    const std::string destination = "C:\\Tools\\Kelmora\\Notes Test";
    StartedProgram program;
    HWND dialog = Start(&program, setup);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(See(dialog, program).quickLaunch.visible) << "no Quick Launch folder: its box is hidden";

    ASSERT_TRUE(SelectEdition(dialog, CLASSIC_EDITION));
    ASSERT_TRUE(SetLanguageChecked(dialog, program, ITALIAN, false));
    SetDestination(dialog, destination);
    SetCheckBox(dialog, IDC_START_MENU, false);
    SetCheckBox(dialog, IDC_DESKTOP_ICON, false);
    const DialogView chosen = See(dialog, program);
    EXPECT_EQ(chosen.selectedEdition, 0);
    EXPECT_EQ(chosen.destination, destination);

    InstallAndExpectSuccess(dialog, program);
    ExpectInstalled(destination, "9x", {"IT"});
    ExpectShortcuts(destination, {false, false, false});
}

// (c) A second run finds the first installation: its folder, its languages,
// no boxes ticked; and it installs again over read-only files.
TEST_F(DrivenSetup, SecondRun) {
    const std::string destination = "C:\\Kelmora Notes";
    {
        StartedProgram first;
        HWND dialog = Start(&first, setup);
        ASSERT_NE(dialog, nullptr);
        SetDestination(dialog, destination);
        ASSERT_TRUE(SetLanguageChecked(dialog, first, ITALIAN, false));
        InstallAndExpectSuccess(dialog, first);
    }
    const std::string readMe = destination + "\\ReadMe.txt";
    ASSERT_TRUE(WriteWholeFile(readMe, "changed by the user"));
    // A file at the first temporary name: each entry's file is created anew
    // beside its target, never one that is there.
    const std::string planted = destination + "\\~0";
    ASSERT_TRUE(WriteWholeFile(planted, "someone's"));
    for (const std::string& name : {readMe, destination + "\\" + MAIN_PROGRAM})
        ASSERT_TRUE(SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));

    StartedProgram second;
    HWND dialog = Start(&second, setup);
    ASSERT_NE(dialog, nullptr);
    const DialogView view = See(dialog, second);
    EXPECT_EQ(view.destination, destination) << "the previous location, exactly as recorded";
    for (const LanguageItem& item : view.languages)
        EXPECT_EQ(item.checked, item.name != ITALIAN) << item.name << ": only the missing language is unticked";
    for (const CheckBoxView& box : {view.startMenu, view.desktop, view.quickLaunch})
        EXPECT_TRUE(!box.checked && box.visible) << box.text;

    ASSERT_TRUE(SetLanguageChecked(dialog, second, ITALIAN, true));
    InstallAndExpectSuccess(dialog, second);
    EXPECT_EQ(ReadWholeFile(planted), "someone's");
    ASSERT_TRUE(DeleteFileA(planted.c_str()));
    ExpectInstalled(destination, "xp", {});
}

// (d) A damaged payload: the broken-file message, titled with the program's
// file name, on OK; the dialog stays, and nothing is recorded or left in
// the destination, not even its folder.
TEST_F(DrivenSetup, DamagedPayload) {
    std::string bytes = ReadWholeFile(setup);
    // The last entry's packed data, well behind the descriptors: the dialog
    // still learns the product's name.
    const size_t data = LastEntryData(bytes);
    ASSERT_NE(data, 0u) << "no file entry found in " << setup;
    bytes[data] = static_cast<char>(bytes[data] ^ 0x55);
    const std::string damaged = downloads + "\\KelmoraNotes-Setup.exe";
    ASSERT_TRUE(WriteWholeFile(damaged, bytes));
    PreferUnmanagedWindows("KelmoraNotes-Setup.exe");

    StartedProgram program;
    HWND dialog = Start(&program, damaged);
    ASSERT_NE(dialog, nullptr);
    MessageBoxView box;
    EXPECT_FALSE(WaitForMessageBox(program, NO_MESSAGE_MS, &box))
        << "the pre-scan reported damage it does not read: " << box.text;
    EXPECT_EQ(See(dialog, program).header, NAME_AND_VERSION);

    ClickButton(dialog, IDC_INSTALL);
    box = AwaitMessage(program);
    EXPECT_EQ(box.text, texts.brokenFile);
    EXPECT_EQ(box.caption, "KelmoraNotes-Setup.exe");
    ASSERT_TRUE(AnswerMessageBox(box));
    EXPECT_TRUE(IsWindow(dialog) && program.Running()) << "the dialog stays open for another try";
    bool found = false;
    ReadRegistryText(HKEY_CURRENT_USER, "Software\\Kelmora", PRODUCT_ID, &found);
    EXPECT_FALSE(found);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath(GROUP)));
    // Before, the files ahead of the damage stayed.
    EXPECT_EQ(GetFileAttributesA(defaultDestination.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the run left its folder or files";

    // Left after the failure it showed: the exit code says the install failed.
    ClickButton(dialog, IDCANCEL);
    EXPECT_EQ(program.WaitForExit(EXIT_MS), FAILED);
}

// (d) Cancel, the close box and Esc: the exit code says the user cancelled,
// and nothing is installed.
TEST_F(DrivenSetup, CancelCloseBoxOrEscape) {
    const struct {
        const char* what;
        void (*press)(HWND dialog);
    } ways[] = {
        {"Cancel", [](HWND dialog) { ClickButton(dialog, IDCANCEL); }},
        {"the close box", ClickCloseBox},
        {"Esc", PressEscape},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        StartedProgram program;
        HWND dialog = Start(&program, setup);
        ASSERT_NE(dialog, nullptr);
        way.press(dialog);
        EXPECT_EQ(program.WaitForExit(EXIT_MS), CANCELLED);
        ExpectNothingInstalled(defaultDestination);
    }
}

// (e) A running copy of the product without unsaved work: opening the
// setup leaves it alone, OK asks it to close and it does, and the install
// goes on.
TEST_F(DrivenSetup, RunningCopyIsClosed) {
    ASSERT_NO_FATAL_FAILURE(InstallDefaults());
    StartedProgram notes;
    ASSERT_TRUE(notes.Start(defaultDestination + "\\" + MAIN_PROGRAM, "\"" + downloads + "\\notes.txt\""));
    ASSERT_NE(WaitForWindow(notes, NOTES_CLASS, 0, INSTALL_MS), nullptr);

    StartedProgram second;
    HWND dialog = Start(&second, setup);
    ASSERT_NE(dialog, nullptr);
    ExpectNoMessage(second);
    EXPECT_TRUE(notes.Running()) << "opening the setup closed the running copy";
    InstallAndExpectSuccess(dialog, second);
    EXPECT_EQ(notes.WaitForExit(EXIT_MS), 0u) << "the running copy did not close when asked";
    ExpectInstalled(defaultDestination, "xp", {});
}

// (e) A running copy with unsaved work is asked to close and shows its save
// question, which its user leaves open: within a few seconds the setup asks
// its own user to close the copy, and answers all the while. Cancel goes
// back to the dialog with nothing written; the copy keeps its work. Once
// its user has saved and closed it, Retry installs.
TEST_F(DrivenSetup, RunningCopyWithUnsavedWorkIsLeftToItsUser) {
    ASSERT_NO_FATAL_FAILURE(InstallDefaults());
    const Snapshot before = TakeSnapshot(defaultDestination);
    const std::string notesFile = downloads + "\\notes.txt";
    StartedProgram notes;
    ASSERT_TRUE(notes.Start(defaultDestination + "\\" + MAIN_PROGRAM, "\"" + notesFile + "\""));
    HWND window = WaitForWindow(notes, NOTES_CLASS, 0, INSTALL_MS);
    ASSERT_NE(window, nullptr);
    WaitForInputIdle(notes.handle(), INSTALL_MS);  // its edit box is made as its window is created
    HWND edit = FindWindowExA(window, nullptr, "Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    const char work[] = "a note not saved yet";
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(work));
    SendMessageA(edit, EM_SETMODIFY, TRUE, 0);

    StartedProgram second;
    HWND dialog = Start(&second, setup);
    ASSERT_NE(dialog, nullptr);
    const std::string caption = ReadDialog(dialog, second).caption;
    ClickButton(dialog, IDC_INSTALL);
    MessageBoxView question;
    ASSERT_TRUE(WaitForMessageBox(notes, INSTALL_MS, &question)) << "the running copy was not asked to close";
    EXPECT_EQ(question.text, NOTES_SAVE_QUESTION);
    // Before, the setup waited for the copy's answer as long as it took,
    // every control disabled, its dialog looking frozen.
    ExpectAnswering(dialog);
    MessageBoxView ask = AwaitMessage(second);
    EXPECT_EQ(ask.text, texts.closeProduct);
    EXPECT_EQ(ask.caption, caption);
    ExpectAnswering(dialog);
    ASSERT_TRUE(AnswerMessageBox(ask, IDCANCEL));
    ExpectNoMessage(second);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_INSTALL))) << "Cancel goes back to the dialog";
    ExpectUnchanged(defaultDestination, before);
    ASSERT_TRUE(AnswerMessageBox(question, IDCANCEL));  // its user keeps working
    EXPECT_TRUE(notes.Running());
    EXPECT_EQ(TextOf(edit), work);

    // OK again: the question again, the setup's request again; the user
    // saves and closes the copy, then presses Retry.
    ClickButton(dialog, IDC_INSTALL);
    ASSERT_TRUE(WaitForMessageBox(notes, INSTALL_MS, &question));
    ask = AwaitMessage(second);
    EXPECT_EQ(ask.text, texts.closeProduct);
    ASSERT_TRUE(AnswerMessageBox(question, IDYES));
    EXPECT_EQ(notes.WaitForExit(EXIT_MS), 0u);
    EXPECT_EQ(ReadWholeFile(notesFile), work);
    ASSERT_TRUE(AnswerMessageBox(ask, IDRETRY));
    ExpectRetryInstalled(second);
}

// (e) A copy that ignores WM_CLOSE is left running too (before, it was sent
// WM_DESTROY): the setup asks its user, Retry asks the copy again, and once
// its user has ended it (File > Exit), Retry installs.
TEST_F(DrivenSetup, RunningCopyThatIgnoresCloseIsLeftToItsUser) {
    ASSERT_NO_FATAL_FAILURE(InstallDefaults());
    StartedProgram notes;
    ASSERT_TRUE(
        notes.Start(defaultDestination + "\\" + MAIN_PROGRAM, "/ignore-close \"" + downloads + "\\notes.txt\""));
    HWND window = WaitForWindow(notes, NOTES_CLASS, 0, INSTALL_MS);
    ASSERT_NE(window, nullptr);

    StartedProgram second;
    HWND dialog = Start(&second, setup);
    ASSERT_NE(dialog, nullptr);
    ClickButton(dialog, IDC_INSTALL);
    MessageBoxView ask = AwaitMessage(second);
    EXPECT_EQ(ask.text, texts.closeProduct);
    ExpectAnswering(dialog);
    ASSERT_TRUE(AnswerMessageBox(ask, IDRETRY));
    ask = AwaitMessage(second);
    EXPECT_EQ(ask.text, texts.closeProduct) << "asked again, still running";
    EXPECT_TRUE(notes.Running());

    PostMessageA(window, WM_COMMAND, IDM_EXIT, 0);
    EXPECT_EQ(notes.WaitForExit(EXIT_MS), 0u);
    ASSERT_TRUE(AnswerMessageBox(ask, IDRETRY));
    ExpectRetryInstalled(second);
}

// ---- All or nothing: an update that fails leaves version 1 as it was,
// every file byte for byte with its time and attributes (a read-only and a
// hidden one among them), nothing of version 2 beside them, and its records.

// Version 2 with its last entry damaged. Its seal finds the damage before
// anything is written (before seals, only after every other entry was:
// the in-process install tests reseal such archives to keep that path
// tested).
TEST_F(DrivenSetup, DamagedUpdateLeavesVersion1) {
    ASSERT_NO_FATAL_FAILURE(InstallDefaults());
    const Snapshot before = PrepareVersion1(defaultDestination);
    std::string bytes = ReadWholeFile(WindowsPath(Environment("SETUPKIT_DRIVER_SETUP_V2")));
    const size_t data = LastEntryData(bytes);
    ASSERT_NE(data, 0u) << "no version 2 to damage";
    bytes[data] = static_cast<char>(bytes[data] ^ 0x55);
    const std::string damaged = downloads + "\\Setup-v2.exe";
    ASSERT_TRUE(WriteWholeFile(damaged, bytes));
    UpdateAndExpectVersion1(damaged, defaultDestination, before, texts.brokenFile, false);
}

// Version 2 whose last file is held open, as a program reading it holds it:
// it cannot be moved aside, after every new file was written. Once it is
// free, the same setup installs version 2.
TEST_F(DrivenSetup, UpdateWithAFileInUseLeavesVersion1) {
    ASSERT_NO_FATAL_FAILURE(InstallDefaults());
    const Snapshot before = PrepareVersion1(defaultDestination);
    const std::string last = defaultDestination + "\\" + MAIN_PROGRAM;  // the archive's last entry
    HANDLE held = CreateFileA(last.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    StartedProgram program;
    HWND dialog = Start(&program, Version2("SETUPKIT_DRIVER_SETUP_V2"));
    ASSERT_NE(dialog, nullptr);
    ClickButton(dialog, IDC_INSTALL);
    MessageBoxView box = AwaitMessage(program);
    EXPECT_EQ(box.text, SystemText(ERROR_SHARING_VIOLATION));
    ASSERT_TRUE(AnswerMessageBox(box));
    ExpectVersion1(defaultDestination, before);

    CloseHandle(held);
    InstallAndExpectSuccess(dialog, program);
    bool found = false;
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, UninstallKeyPath(GROUP), "DisplayVersion", &found), "2.2");
    // Changes.txt is new; License.txt, which version 2 no longer ships,
    // went as the upgrade put version 2 in place.
    std::vector<std::string> expected = Names(before.files);
    expected.erase(std::find(expected.begin(), expected.end(), "License.txt"));
    expected.push_back("Changes.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(ListFolder(defaultDestination)), expected);
}

// ---- A product's lifetime

// Version 2 installed, version 1 asks before it replaces it: No goes back
// to the dialog with nothing changed, Yes installs version 1.
TEST_F(DrivenSetup, OlderVersionAsksBeforeItReplacesANewerOne) {
    {
        StartedProgram program;
        HWND dialog = Start(&program, Version2("SETUPKIT_DRIVER_SETUP_V2"));
        ASSERT_NE(dialog, nullptr);
        InstallAndExpectSuccess(dialog, program);
    }
    const std::vector<InstalledFile> version2 = ListFolder(defaultDestination);
    bool found = false;
    ASSERT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, UninstallKeyPath(GROUP), "DisplayVersion", &found), "2.2");

    StartedProgram program;
    HWND dialog = Start(&program, setup);
    ASSERT_NE(dialog, nullptr);
    const std::string caption = ReadDialog(dialog, program).caption;
    ClickButton(dialog, IDC_INSTALL);
    MessageBoxView ask = AwaitMessage(program);
    EXPECT_EQ(ask.text, texts.olderVersion);
    EXPECT_EQ(ask.caption, caption);
    ASSERT_TRUE(AnswerMessageBox(ask, IDNO));
    ExpectNoMessage(program);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_INSTALL))) << "No goes back to the dialog";
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, UninstallKeyPath(GROUP), "DisplayVersion", &found), "2.2");
    EXPECT_EQ(Names(ListFolder(defaultDestination)), Names(version2));
    EXPECT_EQ(ReadWholeFile(defaultDestination + "\\ReadMe.txt"), ReadWholeFile(product + "\\ReadMe.txt") +
                                                                      "\r\nVersion 2.2: notes keep their place.\r\n" +
                                                                      ReadWholeFile(product + "\\License.txt"));

    ClickButton(dialog, IDC_INSTALL);
    ask = AwaitMessage(program);
    EXPECT_EQ(ask.text, texts.olderVersion);
    ASSERT_TRUE(AnswerMessageBox(ask, IDYES));
    MessageBoxView box = AwaitMessage(program);
    EXPECT_EQ(box.text, std::string(GROUP) + texts.installedSuffix);
    ASSERT_TRUE(AnswerMessageBox(box));
    EXPECT_EQ(program.WaitForExit(EXIT_MS), INSTALLED);
    // Exactly version 1: version 2's Changes.txt went with it.
    ExpectInstalled(defaultDestination, "xp", {});
}

// Version 2 over version 1 takes away what version 2 no longer ships
// (License.txt), keeps the user's own file, and its uninstaller then
// leaves that file alone, truly the only one the setup did not install.
TEST_F(DrivenSetup, AnUpgradeRemovesWhatTheNewVersionNoLongerShips) {
    ASSERT_NO_FATAL_FAILURE(InstallDefaults());
    const std::string own = defaultDestination + "\\My notes.txt";
    ASSERT_TRUE(WriteWholeFile(own, "the user's own"));
    {
        StartedProgram program;
        HWND dialog = Start(&program, Version2("SETUPKIT_DRIVER_SETUP_V2"));
        ASSERT_NE(dialog, nullptr);
        InstallAndExpectSuccess(dialog, program);
    }
    const std::vector<std::string> names = Names(ListFolder(defaultDestination));
    Print("After the upgrade:\n");
    for (const std::string& name : names) Print("  " + name + "\n");
    EXPECT_EQ(std::count(names.begin(), names.end(), "License.txt"), 0) << "version 2 no longer ships it";
    EXPECT_EQ(std::count(names.begin(), names.end(), "Changes.txt"), 1);
    EXPECT_EQ(ReadWholeFile(own), "the user's own");
    for (const std::string& name : names) EXPECT_FALSE(StartsWith(name, "~setupkit-")) << name;

    std::vector<MessageBoxView> messages;
    ASSERT_TRUE(RunUninstaller(GROUP, defaultDestination, &messages, INSTALL_MS));
    ASSERT_FALSE(messages.empty());
    Print("The uninstaller's last message: " + messages.back().text + "\n");
    EXPECT_EQ(messages.back().text.find("Kept "), std::string::npos) << "every file it listed was the setup's";
    EXPECT_EQ(Names(ListFolder(defaultDestination)), std::vector<std::string>{"My notes.txt"});
}

// A product that names its vendor keeps its install location under the
// vendor's key, never under ours, and its uninstaller removes it there.
TEST_F(DrivenSetup, VendorsOwnKeyKeepsTheInstallLocation) {
    const std::string vendorKey = "Software\\Harbor Works";
    {
        StartedProgram program;
        HWND dialog = Start(&program, Version2("SETUPKIT_DRIVER_SETUP_VENDOR"));
        ASSERT_NE(dialog, nullptr);
        InstallAndExpectSuccess(dialog, program);
    }
    bool found = false;
    EXPECT_EQ(ReadRegistryText(HKEY_CURRENT_USER, vendorKey, PRODUCT_ID, &found), defaultDestination);
    EXPECT_TRUE(found);
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, "Software\\Kelmora"));

    std::vector<MessageBoxView> messages;
    ASSERT_TRUE(RunUninstaller(GROUP, defaultDestination, &messages, INSTALL_MS));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, vendorKey)) << "emptied, the vendor's key goes too";
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath(GROUP)));
    EXPECT_TRUE(ListFolder(defaultDestination).empty());
}

// A disk that fills half way (a small one of our own, whose files run out
// after half of version 2's), and one without room for version 2 at all,
// which the setup finds before it writes anything: the status line never
// named a file then.
TEST_F(DrivenSetup, FullDiskLeavesVersion1) {
    const std::string disk = Environment("SETUPKIT_DRIVER_SMALL_DISK");
    if (disk.empty()) SKIP_UNLESS_CI("no small disk: " + Environment("SETUPKIT_DRIVER_SMALL_DISK_SKIP"));
    const std::string destination = disk + "\\" + GROUP;
    {
        StartedProgram first;
        HWND dialog = Start(&first, setup);
        ASSERT_NE(dialog, nullptr);
        SetDestination(dialog, destination);
        InstallAndExpectSuccess(dialog, first);
    }
    const Snapshot before = PrepareVersion1(destination);
    const std::string filler = disk + "\\filler";
    ASSERT_TRUE(CreateDirectoryA(filler.c_str(), nullptr));
    // The disk's files used up, then room made for half of version 2's.
    int files = 0;
    for (;; ++files) {
        HANDLE file = CreateFileA((filler + "\\" + std::to_string(files)).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) break;
        CloseHandle(file);
    }
    const int half = static_cast<int>(ExpectedFiles("xp", {}).names.size() + 1) / 2;
    ASSERT_GE(files, half) << "the disk holds too few files";
    for (int i = 0; i < half; ++i) DeleteFileA((filler + "\\" + std::to_string(files - 1 - i)).c_str());
    UpdateAndExpectVersion1(Version2("SETUPKIT_DRIVER_SETUP_V2"), destination, before, SystemText(ERROR_DISK_FULL),
                            true);
    for (int i = 0; i < files - half; ++i) DeleteFileA((filler + "\\" + std::to_string(i)).c_str());

    // Room first: all but 32 KiB of the disk taken, far less than version 2.
    ULARGE_INTEGER available = {};
    ASSERT_TRUE(GetDiskFreeSpaceExA((disk + "\\").c_str(), &available, nullptr, nullptr));
    ASSERT_GT(available.QuadPart, 32768u);
    ASSERT_TRUE(WriteWholeFile(filler + "\\bytes", std::string(available.QuadPart - 32768, 'x')));
    // The status line never named a file: nothing was written.
    UpdateAndExpectVersion1(Version2("SETUPKIT_DRIVER_SETUP_V2"), destination, before, SystemText(ERROR_DISK_FULL),
                            false);
}

// A disk that fills half way, as a file-size limit makes one wherever the
// tests run (CTest runs this case under "ulimit -f" with the limit in bytes
// in SETUPKIT_DRIVER_FILE_SIZE_LIMIT): the large version 2's stored file of
// 24 MiB fails after the entries ahead of it were written.
TEST_F(DrivenSetup, WriteFailureHalfWayLeavesVersion1) {
    const std::string limitText = Environment("SETUPKIT_DRIVER_FILE_SIZE_LIMIT");
    if (limitText.empty()) GTEST_SKIP() << "runs under a file-size limit only (CTest driver_write_failure_update)";
    // What a write past the limit fails with.
    const std::string probe = downloads + "\\probe";
    const std::string chunk(1 << 20, 'x');
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD expected = 0;
    for (size_t written = 0; written <= std::stoull(limitText) && !expected; written += chunk.size()) {
        DWORD n = 0;
        if (!WriteFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &n, nullptr) || n != chunk.size())
            expected = GetLastError();
    }
    CloseHandle(file);
    DeleteFileA(probe.c_str());
    ASSERT_NE(expected, 0u) << "the file-size limit is not in force";

    ASSERT_NO_FATAL_FAILURE(InstallDefaults());
    const Snapshot before = PrepareVersion1(defaultDestination);
    // Started where it was built: a copy would run into the limit itself.
    const std::string large = WindowsPath(Environment("SETUPKIT_DRIVER_SETUP_V2_LARGE"));
    PreferUnmanagedWindows(large.substr(large.find_last_of('\\') + 1));
    UpdateAndExpectVersion1(large, defaultDestination, before, SystemText(expected), true);
}

// A run ended half way (killed while it writes version 2, here once its
// first temporary file is there) leaves files under names of the setup's
// own; the next run takes them away, and so does the uninstaller, which
// then removes the folder too.
TEST_F(DrivenSetup, WhatAKilledRunLeftGoesWithTheNextRunOrTheUninstaller) {
    ASSERT_NO_FATAL_FAILURE(InstallDefaults());
    const std::string large = Version2("SETUPKIT_DRIVER_SETUP_V2_LARGE");
    const auto killHalfWay = [&]() {
        StartedProgram program;
        HWND dialog = Start(&program, large);
        if (!dialog) return std::vector<std::string>();
        ClickButton(dialog, IDC_INSTALL);
        std::vector<std::string> left;
        for (DWORD waited = 0; left.empty() && waited < INSTALL_MS && program.Running(); waited += 5) {
            Sleep(5);
            for (const InstalledFile& f : ListFolder(defaultDestination))
                if (StartsWith(f.name, "~setupkit-")) left.push_back(f.name);
        }
        TerminateProcess(program.handle(), 1);
        program.WaitForExit(EXIT_MS);
        left.clear();
        for (const InstalledFile& f : ListFolder(defaultDestination))
            if (StartsWith(f.name, "~setupkit-")) left.push_back(f.name);
        return left;
    };
    std::vector<std::string> left = killHalfWay();
    ASSERT_FALSE(left.empty()) << "the run was not caught half way";
    Print("A killed run left: " + left.front() + " and " + std::to_string(left.size() - 1) + " more\n");
    ASSERT_NO_FATAL_FAILURE(InstallDefaults());
    ExpectInstalled(defaultDestination, "xp", {});  // exactly the product's files

    left = killHalfWay();
    ASSERT_FALSE(left.empty()) << "the run was not caught half way";
    std::vector<MessageBoxView> messages;
    ASSERT_TRUE(RunUninstaller(GROUP, defaultDestination, &messages, INSTALL_MS));
    // The uninstaller's copy removes the folder right after the uninstaller.
    for (DWORD waited = 0;
         waited < INSTALL_MS && GetFileAttributesA(defaultDestination.c_str()) != INVALID_FILE_ATTRIBUTES;
         waited += 100)
        Sleep(100);
    EXPECT_EQ(GetFileAttributesA(defaultDestination.c_str()), INVALID_FILE_ATTRIBUTES) << "the folder stayed";
}

// (g) The setup and the uninstaller it installs carry the product's
// identity as Windows reads it: the version resource (whose file
// description the consent prompt shows) and the icon of the product's
// SETUP.ICO in every size, which the dialog shows; and the setup installs.
TEST_F(DrivenSetup, CarriesTheProductsIdentity) {
    const std::string icon = product + "\\" + PRODUCT_ICON;
    const std::string built = WindowsPath(Environment("SETUPKIT_DRIVER_STUB"));
    ASSERT_FALSE(ReadWholeFile(icon).empty()) << icon;
    const VersionView version = ReadVersion(setup);
    ASSERT_TRUE(version.found);
    EXPECT_EQ(version.fileDescription, std::string(GROUP) + " Setup");
    EXPECT_EQ(version.productName, GROUP);
    EXPECT_EQ(version.productVersion, VERSION);
    EXPECT_EQ(version.fileVersion, VERSION);
    EXPECT_EQ(version.companyName, COMPANY);
    EXPECT_EQ(version.fileVersionMS, 0x00020001u);  // 2.1.0.0
    EXPECT_EQ(version.fileVersionLS, 0u);
    EXPECT_FALSE(ReadVersion(built).found) << "the stub as built carries no version resource";
    for (int size : {16, 32, 48, 256}) {
        SCOPED_TRACE(size);
        const std::string shown = ProgramIconPixels(setup, size);
        EXPECT_FALSE(shown.empty());
        EXPECT_EQ(shown, IconFilePixels(icon, size));
        EXPECT_NE(shown, ProgramIconPixels(built, size)) << "our icon stayed";
    }
    InstallDefaults();
    const std::string installed = defaultDestination + "\\" + UNINSTALLER;
    EXPECT_EQ(ReadVersion(installed).fileDescription, std::string(GROUP) + " Uninstall");
    EXPECT_EQ(ReadVersion(installed).companyName, COMPANY);
    for (int size : {16, 32}) EXPECT_EQ(ProgramIconPixels(installed, size), IconFilePixels(icon, size)) << size;
}

// (h) The registered uninstaller takes away exactly what the setup made
// (files, registry values, shortcuts) and leaves a file the user put into
// the folder, and with it the folder; its copy goes too, and leaves the
// system with no restart to wait for (before, a deletion at the next
// restart stayed asked for, naming the copy long gone).
TEST_F(DrivenSetup, UninstallerRemovesWhatTheSetupMade) {
    ASSERT_EQ(SHCreateDirectoryExA(nullptr, QuickLaunchFolder().c_str(), nullptr), ERROR_SUCCESS);
    ASSERT_NO_FATAL_FAILURE(InstallDefaults());
    const std::vector<std::string> copiesBefore = CopiesIn(CopyBase());
    ExpectShortcuts(defaultDestination, {true, true, true});
    const std::string own = defaultDestination + "\\My notes.txt";
    ASSERT_TRUE(WriteWholeFile(own, "the user's own"));

    std::vector<MessageBoxView> messages;
    ASSERT_TRUE(RunUninstaller(GROUP, defaultDestination, &messages, INSTALL_MS));
    for (const MessageBoxView& box : messages) Print("Message box \"" + box.caption + "\": " + box.text + "\n");
    EXPECT_FALSE(messages.empty()) << "the uninstaller did not ask first";
    const InstallationView left = ReadInstallation(defaultDestination, GROUP, PRODUCT_ID);
    Print("Left behind:\n" + Describe(left));
    EXPECT_EQ(Names(left.files), std::vector<std::string>{"My notes.txt"});
    EXPECT_EQ(ReadWholeFile(own), "the user's own");
    EXPECT_FALSE(left.installLocationFound);
    EXPECT_FALSE(left.uninstallKeyFound);
    EXPECT_TRUE(left.links.empty());
    EXPECT_EQ(GetFileAttributesA((ProgramsFolder() + "\\" + GROUP).c_str()), INVALID_FILE_ATTRIBUTES)
        << "the Start-menu group stayed";
    ExpectTheCopyGoneWithoutARestart(CopyBase(), copiesBefore, INSTALL_MS);
}

// The uninstaller holds its own file from its start to its end: while it
// asks whether to go on, nobody can rename or delete it to put another
// program under its name, whose bytes its copy would take and start
// elevated. Yes then removes everything, the uninstaller too.
TEST_F(DrivenSetup, UninstallerHoldsItsOwnFile) {
    ASSERT_NO_FATAL_FAILURE(InstallDefaults());
    const std::string self = defaultDestination + "\\" + UNINSTALLER;
    StartedProgram program;
    ASSERT_TRUE(StartUninstaller(&program, GROUP));
    MessageBoxView question;
    ASSERT_TRUE(WaitForMessageBox(program, INSTALL_MS, &question)) << "the uninstaller did not ask";
    EXPECT_FALSE(MoveFileA(self.c_str(), (self + ".old").c_str())) << "renaming the uninstaller";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileA(self.c_str())) << "deleting the uninstaller";
    AnswerMessageBox(question, IDYES);
    MessageBoxView box;
    while (program.Running())
        if (WaitForMessageBox(program, INSTALL_MS, &box)) AnswerMessageBox(box, IDOK);
    for (DWORD waited = 0; waited < INSTALL_MS && GetFileAttributesA(self.c_str()) != INVALID_FILE_ATTRIBUTES;
         waited += 100)
        Sleep(100);
    EXPECT_EQ(GetFileAttributesA(self.c_str()), INVALID_FILE_ATTRIBUTES) << "the copy did not remove the uninstaller";
    EXPECT_TRUE(ListFolder(defaultDestination).empty());
}

namespace {

// A symbolic link at link to target, made by the system's own ln (Wine
// makes no links a program could see as reparse points): false where that
// cannot be done.
bool MakeUnixLink(const std::string& target, const std::string& link) {
    typedef char*(CDECL * UnixName)(LPCWSTR);
    // Through void (*)(): GCC takes that type as the one that converts to any.
    const UnixName unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return false;
    wchar_t wideTarget[MAX_PATH], wideLink[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, target.c_str(), -1, wideTarget, MAX_PATH) ||
        !MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wideLink, MAX_PATH))
        return false;
    char* from = unixName(wideTarget);
    char* to = unixName(wideLink);
    bool made = false;
    if (from && to) {
        // Wine hands a Unix program its arguments as Windows splits them.
        std::string command = std::string("/bin/ln -s \"") + from + "\" \"" + to + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (CreateProcessA("Z:\\bin\\ln", &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &process)) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            for (int waited = 0; waited < 50 && !made; ++waited) {
                const DWORD attributes = GetFileAttributesA(link.c_str());
                made = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
                if (!made) Sleep(100);
            }
        }
    }
    HeapFree(GetProcessHeap(), 0, from);
    HeapFree(GetProcessHeap(), 0, to);
    return made;
}

}  // namespace

// The uninstaller opens its folder once, before it asks, and removes each
// file (and at last itself and the folder) through handles opened relative
// to that one. While it asks, the folder above the installed one is renamed
// and a link to another folder, which holds copies of the product's files,
// put under its name: after Yes those copies are all there still.
TEST_F(DrivenSetup, UninstallerRemovesOnlyThroughItsFolder) {
    const std::string tools = "C:\\Tools", real = "C:\\Tools-real", victim = "C:\\Victim";
    const std::string destination = tools + "\\" + GROUP;
    StartedProgram installer;
    ASSERT_TRUE(installer.Start(setup, "/S /D=" + destination));
    ASSERT_EQ(installer.WaitForExit(INSTALL_MS), 0u);
    const std::vector<InstalledFile> installed = ListFolder(destination);
    ASSERT_FALSE(installed.empty());
    const std::string copies = victim + "\\" + GROUP;
    ASSERT_TRUE(CreateDirectoryA(victim.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(copies.c_str(), nullptr));
    for (const InstalledFile& f : installed)
        ASSERT_TRUE(CopyFileA((destination + "\\" + f.name).c_str(), (copies + "\\" + f.name).c_str(), FALSE));

    StartedProgram uninstalling;
    ASSERT_TRUE(uninstalling.Start(destination + "\\" + UNINSTALLER, ""));
    MessageBoxView question;
    ASSERT_TRUE(WaitForMessageBox(uninstalling, INSTALL_MS, &question)) << "the uninstaller did not ask";
    ASSERT_TRUE(MoveFileA(tools.c_str(), real.c_str())) << "renaming " << tools << ": " << GetLastError();
    if (!MakeUnixLink(victim, tools)) SKIP_UNLESS_CI("no symbolic link can be made here (wine_get_unix_file_name, ln)");
    AnswerMessageBox(question, IDYES);
    MessageBoxView box;
    while (uninstalling.Running())
        if (WaitForMessageBox(uninstalling, INSTALL_MS, &box)) AnswerMessageBox(box, IDOK);
    // The copy that removes the uninstaller's file ends a moment later.
    Sleep(3000);
    for (const InstalledFile& f : installed)
        EXPECT_NE(GetFileAttributesA((copies + "\\" + f.name).c_str()), INVALID_FILE_ATTRIBUTES)
            << "removed through the link: " << f.name;
    // Where the product's files really are now, Windows removes them (the
    // handles are open on them). Wine does not: it deletes a file by the
    // path its handle was opened by, and only while that still names the
    // same file.
}

// The setup holds the destination's folder from before its question about
// a running copy, and works in it only through that handle. While the
// question waits, the destination cannot be renamed; the folder above it
// renamed and a link to another folder, which holds files of the
// product's names, put under its name changes nothing there: after Retry
// the other folder holds exactly what it held. (Before, the setup wrote
// the product's files into the other folder, replacing those.)
TEST_F(DrivenSetup, ARunningCopysQuestionGivesNoTimeToRedirect) {
    const std::string tools = "C:\\Tools", real = "C:\\Tools-real", victim = "C:\\Victim";
    const std::string destination = tools + "\\" + GROUP;
    StartedProgram installer;
    ASSERT_TRUE(installer.Start(setup, "/S /D=" + destination));
    ASSERT_EQ(installer.WaitForExit(INSTALL_MS), 0u);
    const std::string copies = victim + "\\" + GROUP;
    ASSERT_TRUE(CreateDirectoryA(victim.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(copies.c_str(), nullptr));
    for (const InstalledFile& f : ListFolder(destination))
        ASSERT_TRUE(WriteWholeFile(copies + "\\" + f.name, "the other folder's own " + f.name));
    const std::vector<InstalledFile> before = ListFolder(copies);

    StartedProgram notes;
    ASSERT_TRUE(notes.Start(destination + "\\" + MAIN_PROGRAM, "/ignore-close \"" + downloads + "\\notes.txt\""));
    HWND window = WaitForWindow(notes, NOTES_CLASS, 0, INSTALL_MS);
    ASSERT_NE(window, nullptr);
    StartedProgram second;
    HWND dialog = Start(&second, setup, "/D=" + destination);
    ASSERT_NE(dialog, nullptr);
    ClickButton(dialog, IDC_INSTALL);
    MessageBoxView ask = AwaitMessage(second);
    ASSERT_EQ(ask.text, texts.closeProduct);
    EXPECT_FALSE(MoveFileA(destination.c_str(), (destination + " moved").c_str()))
        << "the destination renamed while the setup holds it";
    ASSERT_TRUE(MoveFileA(tools.c_str(), real.c_str())) << "renaming " << tools << ": " << GetLastError();
    if (!MakeUnixLink(victim, tools)) SKIP_UNLESS_CI("no symbolic link can be made here (wine_get_unix_file_name, ln)");
    PostMessageA(window, WM_COMMAND, IDM_EXIT, 0);
    EXPECT_EQ(notes.WaitForExit(EXIT_MS), 0u);
    ASSERT_TRUE(AnswerMessageBox(ask, IDRETRY));
    // Windows installs into the folder where it now is. Wine can no longer
    // reach into a folder through a handle once a folder above it was
    // renamed ("Invalid handle."): the run fails, and nothing is written.
    MessageBoxView done = AwaitMessage(second);
    const bool installed = done.text == std::string(GROUP) + texts.installedSuffix;
    if (!installed) {
        EXPECT_EQ(done.text, SystemText(ERROR_INVALID_HANDLE));
    }
    EXPECT_TRUE(AnswerMessageBox(done));
    if (!installed) ClickButton(dialog, IDCANCEL);
    EXPECT_EQ(second.WaitForExit(EXIT_MS), installed ? INSTALLED : FAILED);
    const std::vector<InstalledFile> after = ListFolder(copies);
    ASSERT_EQ(after.size(), before.size()) << "files written into the other folder";
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_EQ(ReadWholeFile(copies + "\\" + after[i].name), "the other folder's own " + after[i].name)
            << "replaced through the link: " << after[i].name;
    }
}

// A Start-menu group behind a link (a user may make a junction in the
// Programs folder of the own profile, or above it) is left alone by the
// elevated uninstaller: neither the links in it nor the folder are touched.
// The all-users Programs folder is made one below a folder that is a link
// (a Unix symbolic link, which Wine shows as a reparse point).
TEST_F(DrivenSetup, UninstallerLeavesAGroupBehindALink) {
    const std::string linked = WindowsPath(Environment("SETUPKIT_DRIVER_LINKED_FOLDER"));
    ASSERT_FALSE(linked.empty()) << "SETUPKIT_DRIVER_LINKED_FOLDER is not set";
    const std::string programs = linked + "\\Programs " + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(programs.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    HKEY folders = nullptr;
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                      0, KEY_SET_VALUE, &folders),
        ERROR_SUCCESS);
    RegSetValueExA(folders, "Common Programs", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(programs.c_str()),
                   static_cast<DWORD>(programs.size() + 1));
    RegCloseKey(folders);
    if (ProgramsFolder() != programs) SKIP_UNLESS_CI("this Wine does not take the Programs folder from the registry");
    ASSERT_NO_FATAL_FAILURE(InstallDefaults());
    const std::string group = programs + "\\" + GROUP;
    const std::vector<InstalledFile> links = ListFolder(group);
    ASSERT_FALSE(links.empty()) << "no links in the group below " << programs;
    std::vector<MessageBoxView> messages;
    ASSERT_TRUE(RunUninstaller(GROUP, defaultDestination, &messages, INSTALL_MS));
    for (const InstalledFile& f : links)
        EXPECT_NE(GetFileAttributesA((group + "\\" + f.name).c_str()), INVALID_FILE_ATTRIBUTES)
            << "removed through the link: " << f.name;
    for (const InstalledFile& f : links) DeleteFileA((group + "\\" + f.name).c_str());
    RemoveDirectoryA(group.c_str());
    RemoveDirectoryA(programs.c_str());
}

// The Quick Launch folder lies in the user's own profile, which the
// elevated setup writes with its rights: one behind a link the user made
// gets no link (the others still do).
TEST_F(DrivenSetup, SetupLeavesAQuickLaunchFolderBehindALink) {
    const std::string quickLaunch = QuickLaunchFolder();
    ASSERT_FALSE(quickLaunch.empty());
    // "...\\Internet Explorer" made a link to another folder, which has a
    // "Quick Launch" folder of its own.
    std::string explorer = quickLaunch;
    explorer.resize(explorer.rfind('\\'));
    const std::string elsewhere = "C:\\Elsewhere", elsewhereQuickLaunch = elsewhere + "\\Quick Launch";
    ASSERT_TRUE(CreateDirectoryA(elsewhere.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(elsewhereQuickLaunch.c_str(), nullptr));
    RemoveDirectoryA(quickLaunch.c_str());
    RemoveDirectoryA(explorer.c_str());
    std::string parent = explorer;
    parent.resize(parent.rfind('\\'));
    ASSERT_EQ(SHCreateDirectoryExA(nullptr, parent.c_str(), nullptr) == ERROR_SUCCESS ||
                  GetFileAttributesA(parent.c_str()) != INVALID_FILE_ATTRIBUTES,
              true);
    if (!MakeUnixLink(elsewhere, explorer))
        SKIP_UNLESS_CI("no symbolic link can be made here (wine_get_unix_file_name, ln)");
    StartedProgram program;
    HWND dialog = Start(&program, setup);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(See(dialog, program).quickLaunch.checked) << "the box shows where the folder is";
    InstallAndExpectSuccess(dialog, program);
    std::string made;
    for (const InstalledFile& f : ListFolder(elsewhereQuickLaunch)) made += " " + f.name;
    EXPECT_TRUE(made.empty()) << "made behind the link:" << made;
    ExpectShortcuts(defaultDestination, {true, true, false});
}

namespace {

std::string RectText(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

std::string ControlName(const ControlBox& c) { return c.windowClass + " " + std::to_string(c.id); }

}  // namespace

// (i) The dialog at the display's scale (the case's prefix has it before the
// setup starts), every control shown (a Quick Launch folder exists):
// per-monitor aware and on the screen, every control inside the dialog and
// clear of the others, the header icon at the size the scale asks for,
// every language name whole in its column. Cancel then ends it as cancelled.
TEST_F(DrivenSetup, FitsTheDisplaysScale) {
    const std::string wanted = Environment("SETUPKIT_DRIVER_DPI");
    const UINT dpi = wanted.empty() ? 96 : static_cast<UINT>(std::stoul(wanted));
    ASSERT_EQ(SHCreateDirectoryExA(nullptr, QuickLaunchFolder().c_str(), nullptr), ERROR_SUCCESS);
    StartedProgram program;
    HWND dialog = Start(&program, setup);
    ASSERT_NE(dialog, nullptr);
    See(dialog, program);
    const LayoutView layout = ReadLayout(dialog, program);
    Print("At " + std::to_string(layout.dpi) + " DPI the dialog's client area is " + RectText(layout.client) + "\n");
    for (const ControlBox& c : layout.controls) Print("  " + ControlName(c) + " " + RectText(c.rect) + "\n");
    EXPECT_EQ(layout.dpi, dpi);
    EXPECT_TRUE(layout.perMonitorAware);
    RECT screen = {}, shown = {}, own = {};
    GetWindowRect(GetDesktopWindow(), &screen);
    GetWindowRect(dialog, &own);
    IntersectRect(&shown, &own, &screen);
    EXPECT_TRUE(EqualRect(&shown, &own)) << "the dialog " << RectText(own) << " leaves the screen " << RectText(screen);

    for (size_t i = 0; i < layout.controls.size(); ++i) {
        const ControlBox& a = layout.controls[i];
        RECT inside = {};
        IntersectRect(&inside, &a.rect, &layout.client);
        EXPECT_TRUE(EqualRect(&inside, &a.rect)) << ControlName(a) << " is cut by the dialog's edge";
        for (size_t j = i + 1; j < layout.controls.size(); ++j) {
            const ControlBox& b = layout.controls[j];
            RECT both = {};
            EXPECT_FALSE(IntersectRect(&both, &a.rect, &b.rect)) << ControlName(a) << " overlaps " << ControlName(b);
        }
    }
    const auto icon = std::find_if(layout.controls.begin(), layout.controls.end(),
                                   [](const ControlBox& c) { return c.id == IDC_HEADER_ICON; });
    ASSERT_TRUE(icon != layout.controls.end()) << "no header icon";
    EXPECT_EQ(icon->rect.right - icon->rect.left, MulDiv(32, dpi, 96));
    EXPECT_EQ(icon->rect.bottom - icon->rect.top, MulDiv(32, dpi, 96));
    ASSERT_FALSE(layout.languages.empty());
    for (const LanguageLabel& label : layout.languages) {
        Print("  " + label.name + ": " + std::to_string(label.textWidth) + " of " + std::to_string(label.room) +
              " pixels\n");
        EXPECT_GT(label.textWidth, 0) << label.name;
        EXPECT_GE(label.room, label.textWidth) << label.name << " is cut";
    }

    const std::string screenshot = WindowsPath(Environment("SETUPKIT_DRIVER_SCREENSHOT"));
    if (!screenshot.empty()) {
        EXPECT_TRUE(CaptureWindow(dialog, screenshot)) << screenshot;
    }
    ClickButton(dialog, IDCANCEL);
    EXPECT_EQ(program.WaitForExit(EXIT_MS), CANCELLED);
}

// (h) The uninstaller deletes a file only when it is the one the setup
// installed (size and CRC-32): a file the user put there under a name the
// setup lists, a file the user changed, and a language file the user added
// for a language left unticked all stay, each named in its final message,
// and with them the folder. Before, it deleted every listed name.
TEST_F(DrivenSetup, UninstallerKeepsWhatIsNotTheSetups) {
    {
        StartedProgram program;
        HWND dialog = Start(&program, setup);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(SetLanguageChecked(dialog, program, ITALIAN, false));
        InstallAndExpectSuccess(dialog, program);
    }
    const std::string licence = defaultDestination + "\\License.txt";
    const std::string readMe = defaultDestination + "\\ReadMe.txt";
    const std::string italian = defaultDestination + "\\Notes_IT.LNG";
    ASSERT_TRUE(DeleteFileA(licence.c_str()));
    ASSERT_TRUE(WriteWholeFile(licence, "the user's own licence"));
    const std::string changed = ReadWholeFile(readMe) + "a line of the user's\r\n";
    ASSERT_TRUE(WriteWholeFile(readMe, changed));
    ASSERT_TRUE(WriteWholeFile(italian, "[Names]\r\nLanguage=Italiano (mio)\r\n"));

    std::vector<MessageBoxView> messages;
    ASSERT_TRUE(RunUninstaller(GROUP, defaultDestination, &messages, INSTALL_MS));
    ASSERT_FALSE(messages.empty());
    const std::string& outcome = messages.back().text;
    Print("The uninstaller's last message: " + outcome + "\n");
    for (const char* name : {"License.txt", "Notes_IT.LNG", "ReadMe.txt"})
        EXPECT_NE(outcome.find(std::string("Kept ") + name + ": it differs from the file the setup installed."),
                  std::string::npos)
            << name;
    const InstallationView left = ReadInstallation(defaultDestination, GROUP, PRODUCT_ID);
    EXPECT_EQ(Names(left.files), (std::vector<std::string>{"License.txt", "Notes_IT.LNG", "ReadMe.txt"}));
    EXPECT_EQ(ReadWholeFile(licence), "the user's own licence");
    EXPECT_EQ(ReadWholeFile(readMe), changed);
    EXPECT_FALSE(left.installLocationFound);
    EXPECT_FALSE(left.uninstallKeyFound);
    EXPECT_TRUE(left.links.empty());
}

// ---- An elevated setup's defences: nothing beside Setup.exe, in the
// temporary folder or in the destination can take over its rights.

namespace {

// The libraries loaded into the setup, the uninstaller and the
// uninstaller's copy during a setup run with every default and an
// uninstall run, as the programs were before they restricted their search
// (WINEDEBUG=+module, each "Loaded module" of their processes); each was
// looked for in the program's own folder first.
const char* const kLibraryNames[] = {
    "advapi32.dll",   "combase.dll", "comctl32.dll", "gdi32.dll",   "imm32.dll",    "kernel32.dll",
    "kernelbase.dll", "msimg32.dll", "msvcrt.dll",   "ntdll.dll",   "ole32.dll",    "rpcrt4.dll",
    "sechost.dll",    "shcore.dll",  "shell32.dll",  "shlwapi.dll", "ucrtbase.dll", "user32.dll",
    "uxtheme.dll",    "version.dll", "win32u.dll",   "winex11.drv", "zlib1.dll",
};

std::string TemporaryFolder() {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::string folder = temp;
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

std::string SystemTemporaryFolder() {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    return std::string(windows) + "\\Temp";
}

// The folders below folder whose names start with prefix.
std::vector<std::string> FoldersStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\" + prefix + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) found.push_back(folder + "\\" + entry.cFileName);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return found;
}

std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    wide.resize(
        static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], static_cast<int>(wide.size()))) -
        1);
    return wide;
}

// The payload and footer the packer appends to our uninstaller: five
// fields, then the names, each with no version of its file, and the empty
// text that ends them.
std::string UninstallerTrailer(const std::vector<std::string>& texts) {
    std::string payload;
    for (size_t i = 0; i < texts.size(); ++i) {
        payload += texts[i] + std::string(1, '\0');
        if (i >= 5 && !texts[i].empty()) payload += std::string(1, '\0');  // its versions: none
    }
    const uint32_t size = static_cast<uint32_t>(payload.size());
    for (int shift = 0; shift < 32; shift += 8) payload += static_cast<char>(size >> shift);
    return payload + "SKUNINS2";
}

}  // namespace

// A test library placed under the name of every library the programs load
// (see kLibraryNames) beside Setup.exe, in the user's and the system's
// temporary folder and beside UnInst.exe is never loaded: not by the
// setup, not by the uninstaller, not by the uninstaller's copy. Before, the
// setup loaded a shcore.dll from its own folder (shell32, an import of the
// program, brings it, and the loader looked beside the program first).
TEST_F(DrivenSetup, PlantedLibrariesAreNeverLoaded) {
    const std::string library = WindowsPath(Environment("SETUPKIT_DRIVER_PLANTED"));
    ASSERT_FALSE(ReadWholeFile(library).empty()) << "SETUPKIT_DRIVER_PLANTED names no file";
    const std::string log = "C:\\planted-log";
    ASSERT_TRUE(SetEnvironmentVariableA("SETUPKIT_PLANTED_LOG", log.c_str()));
    const int made = SHCreateDirectoryExA(nullptr, SystemTemporaryFolder().c_str(), nullptr);
    ASSERT_TRUE(made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS) << SystemTemporaryFolder();
    auto plant = [&](const std::string& folder) {
        for (const char* name : kLibraryNames)
            ASSERT_TRUE(CopyFileA(library.c_str(), (folder + "\\" + name).c_str(), FALSE)) << folder << "\\" << name;
    };
    for (const std::string& folder : {downloads, TemporaryFolder(), SystemTemporaryFolder()}) plant(folder);
    ASSERT_NO_FATAL_FAILURE(InstallDefaults());
    ExpectInstalled(defaultDestination, "xp", {});
    plant(defaultDestination);

    std::vector<MessageBoxView> messages;
    ASSERT_TRUE(RunUninstaller(GROUP, defaultDestination, &messages, INSTALL_MS));
    const InstallationView left = ReadInstallation(defaultDestination, GROUP, PRODUCT_ID);
    EXPECT_EQ(left.files.size(), sizeof kLibraryNames / sizeof kLibraryNames[0]) << "only the planted files stay";
    EXPECT_EQ(GetFileAttributesA((defaultDestination + "\\" + UNINSTALLER).c_str()), INVALID_FILE_ATTRIBUTES);
    const std::vector<InstalledFile> loaded = ListFolder(log);
    std::string names;
    for (const InstalledFile& f : loaded) names += " " + f.name;
    EXPECT_TRUE(loaded.empty()) << "loaded from where they were planted:" << names;
}

// The setup opens its own file once, first thing, and reads the pre-scan
// and the install through it: while the dialog is open, nobody can
// rename, replace, write or delete the file (nor rename its folder) to put
// another setup under its name, so OK installs what the dialog showed. The
// folder's name is one the ANSI code page cannot spell: before, the setup
// could not open itself there and reported a broken file.
TEST_F(DrivenSetup, ItsOwnFileIsHeldFromStartToEnd) {
    const std::wstring folder = Wide(downloads) + L"\\\x0417\x0430\x0433\x0440\x0443\x0437\x043A\x0438";  // Cyrillic
    const std::wstring path = folder + L"\\Setup.exe";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(Wide(setup).c_str(), path.c_str(), FALSE));
    StartedProgram program;
    ASSERT_TRUE(program.StartWide(path));
    HWND dialog = WaitForSetupDialog(program);
    ASSERT_NE(dialog, nullptr);
    ExpectNoMessage(program);
    EXPECT_EQ(See(dialog, program).header, NAME_AND_VERSION);

    const std::wstring moved = folder + L"\\Setup-old.exe";
    EXPECT_FALSE(MoveFileW(path.c_str(), moved.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << "renaming the setup";
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << "deleting the setup";
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "opening the setup for writing";
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    EXPECT_FALSE(MoveFileW(folder.c_str(), (folder + L" moved").c_str())) << "renaming the setup's folder";

    InstallAndExpectSuccess(dialog, program);
    ExpectInstalled(defaultDestination, "xp", {});
    EXPECT_TRUE(MoveFileW(path.c_str(), moved.c_str())) << "the setup still holds its file after it ended";
}

// The uninstaller's copy runs from a folder created for it with a random
// name, below the system's temporary folder when elevated (as under Wine),
// and its file is held without write or delete sharing; once done it
// leaves nothing, and nothing for a restart. (Wine keeps no access lists
// on files: the one the folder gets is checked on the real API in
// setup_win_system_test, AccessLists.) The uninstaller started with the
// copy's switch by anyone else touches nothing.
TEST_F(DrivenSetup, UninstallersCopyRunsFromAFolderOfItsOwn) {
    ASSERT_NO_FATAL_FAILURE(InstallDefaults());
    const std::string own = defaultDestination + "\\" + UNINSTALLER;
    {
        StartedProgram impostor;
        ASSERT_TRUE(impostor.Start(own, "/X 0 0 " + defaultDestination + "\\ReadMe.txt"));
        EXPECT_EQ(impostor.WaitForExit(INSTALL_MS), 1u);
        EXPECT_NE(GetFileAttributesA(own.c_str()), INVALID_FILE_ATTRIBUTES);
        for (const std::string& path : PendingRenames())
            EXPECT_EQ(Folded(path).find("UNINST"), std::string::npos) << "asked for at the next restart: " << path;
    }
    // Held open against deletion: the copy keeps trying to delete it for a
    // few seconds, while the test looks at the copy.
    HANDLE hold = CreateFileA(own.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);
    const std::string base = RunsElevated() ? SystemTemporaryFolder() : TemporaryFolder();
    const std::vector<std::string> before = FoldersStartingWith(base, "UnInst-");
    const std::vector<std::string> copiesBefore = CopiesIn(base);
    StartedProgram silent;
    ASSERT_TRUE(silent.Start(own, "/S"));
    EXPECT_EQ(silent.WaitForExit(INSTALL_MS), 0u);

    std::vector<std::string> made = FoldersStartingWith(base, "UnInst-");
    made.erase(std::remove_if(
                   made.begin(), made.end(),
                   [&](const std::string& f) { return std::find(before.begin(), before.end(), f) != before.end(); }),
               made.end());
    ASSERT_EQ(made.size(), 1u) << "one new folder for the copy below " << base;
    const std::string name = made[0].substr(base.size() + 1);
    EXPECT_EQ(name.size(), 7u + 16u) << name;
    EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF", 7), std::string::npos) << name << ": a random name";
    const std::string copy = made[0] + "\\" + UNINSTALLER;
    EXPECT_NE(GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES);
    HANDLE writer = CreateFileA(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "opening the copy for writing";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    EXPECT_FALSE(MoveFileA(copy.c_str(), (copy + ".old").c_str())) << "renaming the copy";
    EXPECT_FALSE(DeleteFileA(copy.c_str())) << "deleting the copy";

    CloseHandle(hold);
    for (DWORD waited = 0; waited < INSTALL_MS && GetFileAttributesA(own.c_str()) != INVALID_FILE_ATTRIBUTES;
         waited += 100)
        Sleep(100);
    EXPECT_EQ(GetFileAttributesA(own.c_str()), INVALID_FILE_ATTRIBUTES) << "the copy did not remove the uninstaller";
    ExpectTheCopyGoneWithoutARestart(base, copiesBefore, INSTALL_MS);
}

// A destination that is no full path is refused (never taken relative to
// the setup's working folder), and so is one in or behind a symbolic link
// (Wine shows a Unix link as the reparse point a junction is on Windows):
// a message, and nothing is written anywhere.
TEST_F(DrivenSetup, RelativeOrLinkedDestinationIsRefused) {
    const std::string linked = WindowsPath(Environment("SETUPKIT_DRIVER_LINKED_FOLDER"));
    const std::string linkTarget = WindowsPath(Environment("SETUPKIT_DRIVER_LINK_TARGET"));
    ASSERT_FALSE(linked.empty()) << "SETUPKIT_DRIVER_LINKED_FOLDER is not set";
    ASSERT_NE(GetFileAttributesA(linked.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << linked;
    StartedProgram program;
    HWND dialog = Start(&program, setup);
    ASSERT_NE(dialog, nullptr);
    const struct {
        std::string destination;
        const char* message;
    } cases[] = {
        {GROUP, texts.relativeDestination},
        {std::string("..\\") + GROUP, texts.relativeDestination},
        {std::string("C:") + GROUP, texts.relativeDestination},
        {std::string("\\") + GROUP, texts.relativeDestination},
        {linked, texts.destinationLink},
        {linked + "\\" + GROUP, texts.destinationLink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        SetDestination(dialog, c.destination);
        ClickButton(dialog, IDC_INSTALL);
        MessageBoxView box = AwaitMessage(program);
        EXPECT_EQ(box.text, c.message);
        ASSERT_TRUE(AnswerMessageBox(box));
        EXPECT_TRUE(IsWindow(dialog) && program.Running()) << "the dialog stays open for another folder";
    }
    EXPECT_TRUE(ListFolder(linkTarget).empty()) << "something was written behind the link";
    EXPECT_EQ(GetFileAttributesA((downloads + "\\" + GROUP).c_str()), INVALID_FILE_ATTRIBUTES);
    // Refused folders are no failed installation: leaving is cancelling.
    ClickButton(dialog, IDCANCEL);
    EXPECT_EQ(program.WaitForExit(EXIT_MS), CANCELLED);
    ExpectNothingInstalled(defaultDestination);
}

// Our uninstaller checks every name of its data with the setup's own name
// rules, and the group and keys, before it removes anything: data that
// fails (here: a name leading out of its folder, a drive, a device, a group
// leading out of the Start menu, a key of another product) removes nothing
// and ends with exit code 3, with a message unless silent.
TEST_F(DrivenSetup, UninstallerDataThatFailsItsChecksRemovesNothing) {
    ASSERT_NO_FATAL_FAILURE(InstallDefaults());
    const std::string outside = "C:\\Outside.txt";
    ASSERT_TRUE(WriteWholeFile(outside, "not the product's"));
    const std::string key = UninstallKeyPath(GROUP);
    const std::vector<std::string> good = {PRODUCT_ID, GROUP, NOTES_CLASS, "Software\\Kelmora", key, MAIN_PROGRAM};
    const struct {
        size_t field;
        std::string value;
    } cases[] = {
        {5, "..\\Outside.txt"}, {5, outside}, {5, "NUL"}, {1, "..\\..\\Startup"}, {4, UninstallKeyPath("Other")},
    };
    const std::string own = defaultDestination + "\\" + UNINSTALLER;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<std::string> data = good;
        data[c.field] = c.value;
        data.push_back("");
        ASSERT_TRUE(WriteWholeFile(own, uninstaller + UninstallerTrailer(data)));
        StartedProgram run;
        ASSERT_TRUE(run.Start(own, "/S"));
        EXPECT_EQ(run.WaitForExit(EXIT_MS), 3u);
    }
    // Not silent: the message says why.
    StartedProgram run;
    ASSERT_TRUE(run.Start(own));
    MessageBoxView box = AwaitMessage(run);
    EXPECT_EQ(box.text, "The uninstaller's product data is damaged or has been altered. Nothing has been removed.");
    ASSERT_TRUE(AnswerMessageBox(box));
    EXPECT_EQ(run.WaitForExit(EXIT_MS), 3u);

    EXPECT_EQ(ReadWholeFile(outside), "not the product's");
    const InstallationView left = ReadInstallation(defaultDestination, GROUP, PRODUCT_ID);
    Print("Left in place:\n" + Describe(left));
    EXPECT_EQ(left.files.size(), ExpectedFiles("xp", {}).names.size());
    EXPECT_TRUE(left.installLocationFound);
    EXPECT_TRUE(left.uninstallKeyFound);
    ExpectShortcuts(defaultDestination, {true, true, false});
}
