// Program entry of the setup stub: one modal dialog over the archive that
// is appended to this very file.
#include <windows.h>
#include <ole2.h>

#include "engine/memory.h"
#include "resources/resource_ids.h"
#include "setup/core/command_line.h"
#include "setup/core/install_outcome.h"
#include "setup/core/state.h"
#include "setup/dialog_win32.h"
#include "setup/setup_state_win32.h"
#include "setup/silent_run_win32.h"
#include "setup/usage_win32.h"
#include "setup/win32/log_win32.h"
#include "setup/win32/process_start_win32.h"

// A run without arguments shows the dialog, whose result (a SetupExitCode)
// is the exit code; with /S nothing is shown (setup/silent_run_win32.h),
// with /PASSIVE the dialog runs by itself. A command line the setup cannot
// take ends it before anything is read or written, and so does /?; a setup
// that cannot even show its dialog has failed.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    RestrictLibrarySearch();  // first: nothing has loaded a library on demand yet
    UseAnsiCodePage();
    g_state = static_cast<SetupState*>(AllocZeroed(sizeof(SetupState)));
    if (!g_state) return SETUP_FAILED;
    const char* commandLine = GetCommandLineA();
    SetupCommandLine* line = &g_state->commandLine;
    const CommandLineError error = ParseSetupCommandLine(SkipProgramName(commandLine), line);
    // The log first, so that it tells all that follows, a bad command line
    // too. A log that cannot be made is a value the setup cannot take.
    if (line->hasLog && !OpenLog(line->logPath)) {
        if (!line->silent) ShowUsage(line->logPath);
        return SETUP_BAD_COMMAND_LINE;
    }
    LogFormat("Command line: %s", commandLine);
    if (error != COMMAND_LINE_OK) {
        LogFormat("Not understood: %s", line->offending);
        if (!line->silent) ShowUsage(line->offending);
        return LogExitCode(SETUP_BAD_COMMAND_LINE);
    }
    // /? installs nothing: 0 once its user has read it; silent, nobody has,
    // and the code says that nothing was done.
    if (line->usage) {
        if (line->silent) return LogExitCode(SETUP_BAD_COMMAND_LINE);
        ShowUsage(nullptr);
        return LogExitCode(SETUP_INSTALLED);
    }
    // No "insert a disk" boxes from the system, with the dialog or without.
    SetErrorMode(SEM_FAILCRITICALERRORS);
    // The folder browser and the shell links need COM; OLE, which the
    // browser needs too, makes a window, and /S may run with no desktop.
    const bool silent = line->silent;
    if (silent) {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    } else {
        OleInitialize(nullptr);
    }
    InitSetupState(instance);
    const INT_PTR result = silent ? static_cast<INT_PTR>(RunSilently())
                                  : DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_SETUP), nullptr, SetupDialogProc, 0);
    // Both end COM as they began it.
    if (silent) {
        CoUninitialize();
    } else {
        OleUninitialize();
    }
    ReleaseSetupState();
    return LogExitCode(result < 0 ? SETUP_FAILED : static_cast<int>(result));
}
