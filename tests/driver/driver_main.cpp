// setup_driver: runs a setup program as a user would and reports what it
// saw, for the demo (make demo) and for trying a setup by hand under Wine.
//
//   setup_driver install SETUP.exe GROUP PRODUCT_ID [--screenshot FILE.bmp]
//   setup_driver uninstall GROUP PRODUCT_ID
//
// install starts the setup, prints what its dialog offers, saves a
// screenshot of it (the caller names it once it has converted it), takes
// every default (OK), answers the message and prints what was installed:
// the folder's files, the registry values and the shortcuts with their
// targets. Exit status 0 when the setup reported success and ended with
// exit code 0. What the programs show is printed in UTF-8.
// uninstall starts the uninstaller the setup registered, answers its
// questions with Yes (or OK) and prints what is left. Exit status 0 when
// nothing is (folder, files, registry values, shortcuts), 1 when something
// is, 3 when no uninstaller could be started.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver_win32.h"
#include "resources/resource_ids.h"

namespace {

constexpr DWORD INSTALL_MS = 120000;

int Usage() {
    fputs(
        "usage: setup_driver install SETUP.exe GROUP PRODUCT_ID [--screenshot FILE.bmp]\n"
        "       setup_driver uninstall GROUP PRODUCT_ID\n",
        stderr);
    return 2;
}

int Fail(const char* what) {
    fprintf(stderr, "setup_driver: %s\n", what);
    return 1;
}

// What the programs show is Windows-1252 text; the terminal reads UTF-8.
void Say(const std::string& text) { fputs(Utf8FromAnsi(text).c_str(), stdout); }

int Install(const std::string& setup, const std::string& group, const std::string& productId,
            const std::string& screenshot) {
    StartedProgram program;
    if (!program.Start(setup)) return Fail("cannot start the setup");
    HWND dialog = WaitForSetupDialog(program);
    if (!dialog) return Fail("the setup showed no dialog");
    const DialogView view = ReadDialog(dialog, program);
    Say(Describe(view));
    if (!screenshot.empty() && !CaptureWindow(dialog, screenshot)) fprintf(stderr, "setup_driver: no screenshot\n");
    Say("Pressing " + view.okText + "...\n");
    ClickButton(dialog, IDC_INSTALL);
    MessageBoxView box;
    if (!WaitForMessageBox(program, INSTALL_MS, &box)) return Fail("no message after OK");
    Say("Message \"" + box.caption + "\": " + box.text + "\n");
    AnswerMessageBox(box);
    const DWORD exitCode = program.WaitForExit(INSTALL_MS);
    printf("Setup ended with exit code %lu.\n\n", static_cast<unsigned long>(exitCode));

    OleInitialize(nullptr);
    const InstallationView installed = ReadInstallation(view.destination, group, productId);
    OleUninitialize();
    Say("Installed into " + view.destination + ":\n" + Describe(installed));
    return exitCode == 0 && !installed.files.empty() ? 0 : 1;
}

int Uninstall(const std::string& group, const std::string& productId) {
    bool found = false;
    const std::string destination = ReadRegistryText(HKEY_CURRENT_USER, "Software\\Kelmora", productId, &found);
    std::vector<MessageBoxView> messages;
    if (!RunUninstaller(group, destination, &messages, INSTALL_MS)) {
        fprintf(stderr, "setup_driver: no uninstaller to start for %s\n", group.c_str());
        return 3;
    }
    for (const MessageBoxView& box : messages) Say("Message \"" + box.caption + "\": " + box.text + "\n");
    // The folder goes last, once the copy that finishes the work is done with it.
    for (DWORD waited = 0; waited < INSTALL_MS && GetFileAttributesA(destination.c_str()) != INVALID_FILE_ATTRIBUTES;
         waited += 500)
        Sleep(500);
    OleInitialize(nullptr);
    const InstallationView left = ReadInstallation(destination, group, productId);
    OleUninitialize();
    const bool nothingLeft = left.files.empty() && !left.installLocationFound && !left.uninstallKeyFound &&
                             left.links.empty() && GetFileAttributesA(destination.c_str()) == INVALID_FILE_ATTRIBUTES;
    Say("Left in " + destination + " and elsewhere:\n" + Describe(left));
    if (nothingLeft)
        Say("Everything is gone: the folder " + destination + ", its files, the registry values and the shortcuts.\n");
    return nothingLeft ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    ReadInScreenPixels();
    if (argc == 4 && !strcmp(argv[1], "uninstall")) {
        PreferUnmanagedWindows("UnInst.exe");
        return Uninstall(argv[2], argv[3]);
    }
    if (argc < 5 || strcmp(argv[1], "install") != 0) return Usage();
    std::string screenshot;
    for (int i = 5; i < argc; ++i) {
        if (!strcmp(argv[i], "--screenshot") && i + 1 < argc)
            screenshot = WindowsPath(argv[++i]);
        else
            return Usage();
    }
    PreferUnmanagedWindows(std::string(argv[2]).substr(std::string(argv[2]).find_last_of("\\/") + 1));
    return Install(WindowsPath(argv[2]), argv[3], argv[4], screenshot);
}
