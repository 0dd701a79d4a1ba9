// UnInst.exe: our uninstaller. The packer appends to it what the setup may
// install, with the size and CRC-32 of each version (uninstall_data.h); it
// removes from its own folder each such file that is the setup's, and what
// a killed setup run left, with the shortcuts and registry entries the
// setup made, then itself and the folder when nothing else is left
// (self_removal_win32.h). Its final message names each listed file it kept.
//
// Usage: UnInst.exe [/S] [/LOG=FILE]
//   /S        silent: no question, no messages; the exit code tells the
//             outcome (UNINSTALL_DONE and its siblings in uninstall_rules.h:
//             0 done, 3010 done once Windows restarts, 1 files in use, 2 no
//             product data, 3 data that fails its checks, 1602 cancelled by
//             the user, 1618 another setup or uninstaller of the product
//             runs, 87 a command line it does not take).
//   /LOG=FILE a log of the run in UTF-8, as the setup's (setup/win32/log_win32.h).
//   /X        (internal) the copy that removes the uninstaller itself.
// One setup or uninstaller of a product runs at a time (run_lock_win32.h).
#include <windows.h>
#include <ole2.h>

#include "engine/memory.h"
#include "setup/core/command_line.h"
#include "setup/core/string_tables.h"
#include "setup/win32/log_win32.h"
#include "setup/win32/owners_win32.h"
#include "setup/win32/paths_win32.h"
#include "setup/win32/process_start_win32.h"
#include "setup/win32/run_lock_win32.h"
#include "setup/win32/uninstall_data_win32.h"
#include "setup/win32/wide_text_win32.h"
#include "text/strings.h"
#include "uninstall/removal_win32.h"
#include "uninstall/self_removal_win32.h"
#include "uninstall/uninstall_rules.h"

namespace {

constexpr uint32_t MESSAGE_CAPACITY = 1024;

// "/S" or "/s", alone or followed by a blank.
bool IsSwitch(const char* arguments, char letter) {
    return arguments[0] == '/' && UpperAscii(arguments[1]) == letter && (!arguments[2] || arguments[2] == ' ');
}

int Show(const StringTable* texts, const char* message, UINT type) {
    char caption[PATH_CAPACITY];
    LookupString(texts, UNINSTALL_TEXT_CAPTION, caption, PATH_CAPACITY);
    return MessageBoxA(nullptr, message, caption, type | MB_SETFOREGROUND);
}

// Text id with its %s filled in, appended to message as a paragraph, or as
// a line of the last one.
void AppendText(const StringTable* texts, uint16_t id, const char* value, char* message,
                const char* separator = "\n\n") {
    char format[MESSAGE_CAPACITY];
    LookupString(texts, id, format, MESSAGE_CAPACITY);
    char text[MESSAGE_CAPACITY + PATH_CAPACITY];
    wsprintfA(text, format, value);
    if (message[0]) AppendBounded(message, separator, MESSAGE_CAPACITY);
    AppendBounded(message, text, MESSAGE_CAPACITY);
}

void ShowOutcome(const StringTable* texts, const UninstallData* data, const char* folder, const char* keep,
                 uint32_t left, uint32_t atRestart) {
    char message[MESSAGE_CAPACITY] = "";
    if (left) {
        AppendText(texts, UNINSTALL_TEXT_LEFT, "", message);
        Show(texts, message, MB_ICONWARNING);
        return;
    }
    AppendText(texts, UNINSTALL_TEXT_REMOVED, data->groupName, message);
    // A line for each listed file that stayed and is not the setup's own
    // (those go at the restart).
    const char* separator = "\n\n";
    for (const char* name = data->names; *name; name = NextUninstallName(name)) {
        char path[PATH_CAPACITY];
        CopyBounded(path, folder, PATH_CAPACITY);
        AppendPathPart(path, name, PATH_CAPACITY);
        if (SameFileName(path, keep) || PathMissing(path) || (atRestart && IsInstalledVersion(path, name))) continue;
        AppendText(texts, UNINSTALL_TEXT_KEPT_FILE, name, message, separator);
        separator = "\n";
    }
    if (atRestart) {
        AppendText(texts, UNINSTALL_TEXT_RESTART, "", message);
    } else if (FolderHoldsOthers(folder, keep)) {
        AppendText(texts, UNINSTALL_TEXT_KEPT, folder, message);
    }
    Show(texts, message, MB_ICONINFORMATION);
}

// The uninstall run on the program's data (null: it carries none).
UninstallExitCode Uninstall(const StringTable* texts, bool silent, const char* ownPath, HANDLE own,
                            const UninstallData* data) {
    char folder[PATH_CAPACITY];
    CopyBounded(folder, ownPath, PATH_CAPACITY);
    StripLastComponent(folder);
    // Data that is there but fails its checks removes nothing either.
    UninstallExitCode refused = UNINSTALL_DONE;
    if (!data) {
        refused = UNINSTALL_NO_DATA;
    } else if (CheckUninstallData(data) != UNINSTALL_DATA_OK) {
        refused = UNINSTALL_BAD_DATA;
    }
    if (refused != UNINSTALL_DONE) {
        LogLine(data ? "The product data fails its checks: nothing is removed" : "No product data: nothing is removed");
        if (!silent) {
            char message[MESSAGE_CAPACITY] = "";
            AppendText(texts, data ? UNINSTALL_TEXT_BAD_DATA : UNINSTALL_TEXT_NO_DATA, "", message);
            Show(texts, message, MB_ICONERROR);
        }
        return refused;
    }
    LogFormat("Product: %s in %s", data->groupName, folder);
    // Opened before the question and held to the end: while the user
    // decides, a folder above it swapped for a link sends no deletion
    // elsewhere (removal_win32.h).
    KernelHandle productFolder(OpenProductFolder(folder));
    if (TakeRunLock(data->groupName) == RUN_LOCK_HELD) {
        LogFormat("Another setup of %s runs", data->groupName);
        if (!silent) {
            char message[MESSAGE_CAPACITY] = "";
            AppendText(texts, UNINSTALL_TEXT_ANOTHER_SETUP, data->groupName, message);
            Show(texts, message, MB_ICONERROR);
        }
        return UNINSTALL_ANOTHER_RUNNING;
    }
    if (!silent) {
        char question[MESSAGE_CAPACITY] = "";
        AppendText(texts, UNINSTALL_TEXT_CONFIRM, data->groupName, question);
        if (Show(texts, question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return UNINSTALL_CANCELLED;
    }

    if (CloseRunningCopies(data->windowClass)) LogFormat("Windows of class %s asked to close", data->windowClass);
    uint32_t atRestart = 0;
    const uint32_t left = RemoveInstalledFiles(data, productFolder.get(), folder, ownPath, &atRestart);
    // Files still in use: the uninstaller, its entries and the shortcuts
    // stay, so that it can be run again once they are free.
    if (!left) {
        OleInitialize(nullptr);  // the shell links are read through COM
        RemoveShortcuts(data->groupName, folder);
        OleUninitialize();
        RemoveRegistryEntries(data, folder);
    }
    if (!silent) ShowOutcome(texts, data, folder, ownPath, left, atRestart);
    if (left) return UNINSTALL_INCOMPLETE;
    StartSelfRemoval(ownPath, own, productFolder.get());
    return atRestart ? UNINSTALL_RESTART_NEEDED : UNINSTALL_DONE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    RestrictLibrarySearch();  // first, in the copy as well: it runs from the temporary folder
    UseAnsiCodePage();
    const char* commandLine = GetCommandLineA();
    const char* arguments = SkipProgramName(commandLine);
    if (IsSwitch(arguments, 'X')) return FinishSelfRemoval(arguments + 2);
    UninstallCommandLine line;
    bool understood = ParseUninstallCommandLine(arguments, &line);
    // The log first, so that it tells a bad command line too; a log that
    // cannot be made is a value the uninstaller cannot take.
    if (line.hasLog && !OpenLog(line.logPath)) {
        CopyBounded(line.offending, line.logPath, sizeof line.offending);
        understood = false;
    }
    LogFormat("Command line: %s", commandLine);
    if (!understood) {
        LogFormat("Not understood: %s", line.offending);
        if (!line.silent) {
            char message[MESSAGE_CAPACITY] = "Not understood: ";
            AppendBounded(message, line.offending, MESSAGE_CAPACITY);
            AppendBounded(message, "\n\nUnInst.exe [/S] [/LOG=FILE]", MESSAGE_CAPACITY);
            MessageBoxA(nullptr, message, "UnInst.exe", MB_ICONERROR | MB_SETFOREGROUND);
        }
        return LogExitCode(UNINSTALL_BAD_COMMAND_LINE);
    }
    const bool silent = line.silent;
    const StringTable* texts = UninstallTableFor(GetSystemDefaultLangID());

    char ownPath[PATH_CAPACITY];
    const DWORD length = GetModuleFileNameA(nullptr, ownPath, PATH_CAPACITY);
    if (length == 0 || length >= PATH_CAPACITY) return UNINSTALL_NO_DATA;
    // Its own file, opened first and held to the end, shared for reading
    // only: nobody can rename it or put another file under its name
    // meanwhile, so its data and the copy that removes it (the bytes read
    // through this handle) are this program's own. A reader holding the file
    // does not stop that; one that can write or delete it does. The copy
    // deletes only the file this handle is open on (self_removal_win32.h).
    KernelHandle own(CreateFileA(ownPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    RefuseUntrustedRedirection();
    UninstallData data;
    char* payload = own.valid() ? ReadUninstallData(own.get(), &data) : nullptr;
    const UninstallExitCode result = Uninstall(texts, silent, ownPath, own.get(), payload ? &data : nullptr);
    FreeAndClear(&payload);
    return LogExitCode(result);
}
