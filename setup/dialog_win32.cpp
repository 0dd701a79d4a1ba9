#include "setup/dialog_win32.h"

#include <commctrl.h>

#include "engine/extract.h"
#include "resources/resource_ids.h"
#include "setup/core/install_outcome.h"
#include "setup/core/prescan.h"
#include "setup/core/state.h"
#include "setup/core/string_tables.h"
#include "setup/destination_win32.h"
#include "setup/dialog_header_win32.h"
#include "setup/display_scale_win32.h"
#include "setup/edition_combo_win32.h"
#include "setup/folder_browser_win32.h"
#include "setup/install_dialog_win32.h"
#include "setup/language_list_win32.h"
#include "setup/messages_win32.h"
#include "setup/prescan_win32.h"
#include "setup/shortcut_boxes_win32.h"
#include "setup/usage_win32.h"
#include "text/strings.h"

static_assert(TEXT_CANCEL == IDCANCEL, "the Cancel button's text id is its control id");
static_assert(SETUP_CANCELLED == ERROR_INSTALL_USEREXIT && SETUP_FAILED == ERROR_INSTALL_FAILURE,
              "the exit codes deployment tools know from Windows Installer");

namespace {

// Posted by WM_DPICHANGED to itself: what the dialog units do not scale
// follows once the system has scaled the rest (wParam: the new DPI).
constexpr UINT WM_FIT_TO_DPI = WM_APP;

// What the dialog ends with, WinMain's exit code.
SetupExitCode exitCode;

void OnCommand(HWND dialog, WORD id) {
    HWND list = GetDlgItem(dialog, IDC_LANGUAGES);
    switch (id) {
    case IDC_INSTALL: {
        bool restartNeeded = false;
        const InstallOutcome result = RunInstallation(dialog, &restartNeeded);
        const bool passive = IsUnattended(&g_state->commandLine);
        const SetupExitCode code = ExitCodeFor(result, passive, restartNeeded);
        // A run that wrote nothing and was no failure (a destination
        // refused, a question answered No) leaves the exit code as it was:
        // the user may go on, or leave as one who cancelled. /PASSIVE ends
        // with the run, whatever its end.
        if (code != SETUP_CANCELLED || passive) exitCode = code;
        if (!RunFailed(result) || passive) PostMessageA(dialog, WM_CLOSE, 0, 0);
        break;
    }
    case IDCANCEL: PostMessageA(dialog, WM_CLOSE, 0, 0); break;
    case IDM_CHECK_ALL: CheckAllLanguages(list); break;
    case IDM_UNCHECK_ALL: UncheckAllLanguages(list); break;
    case IDM_INVERT_CHECKS: InvertLanguageChecks(list); break;
    case IDC_BROWSE: BrowseForDestination(dialog, IDC_DESTINATION); break;
    default: break;
    }
}

void OnContextMenu(HWND dialog, HWND source) {
    // Only the language list has a menu.
    if (source && source == GetDlgItem(dialog, IDC_LANGUAGES)) ShowLanguageMenu(dialog);
}

// The dialog moved to a monitor of another scale: it takes the place and
// size the system suggests, and the system scales the template's controls
// and font once this returns (per-monitor v2); the rest follows after that.
void OnDpiChanged(HWND dialog, WPARAM wParam, const RECT* suggested) {
    SetWindowPos(dialog, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    PostMessageA(dialog, WM_FIT_TO_DPI, HIWORD(wParam), 0);
}

// What the dialog units do not scale, made again for dpi: the header's
// font and icon, the language list's column widths and its check boxes.
void FitToDpi(HWND dialog, UINT dpi) {
    HWND list = GetDlgItem(dialog, IDC_LANGUAGES);
    ShowHeaderIcon(dialog, dpi);
    SetHeaderFont(dialog, dpi);
    FitListColumns(list, LanguageColumns, dpi);
    RemakeLanguageCheckBoxes(list);
}

}  // namespace

// The notification code in wParam's high word is not looked at: a command
// works alike from a button, the Enter key or the context menu. Every
// message answers FALSE, WM_INITDIALOG included (no focus is set by us).
// While the installation runs, the dialog only answers, repaints and takes
// the run's messages: nothing starts twice and nothing closes it. The
// display's scale may change at any time, also while the installation runs.
INT_PTR CALLBACK SetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DPICHANGED) OnDpiChanged(dialog, wParam, reinterpret_cast<const RECT*>(lParam));
    if (message == WM_FIT_TO_DPI) FitToDpi(dialog, static_cast<UINT>(wParam));
    if (IsInstallationRunning()) return AnswerDuringInstallation(dialog, message, wParam, lParam);
    switch (message) {
    case WM_INITDIALOG: InitSetupDialog(dialog); break;
    case WM_CLOSE: EndDialog(dialog, exitCode); break;
    case WM_CONTEXTMENU: OnContextMenu(dialog, reinterpret_cast<HWND>(wParam)); break;
    case WM_COMMAND: OnCommand(dialog, LOWORD(wParam)); break;
    default: break;
    }
    return FALSE;
}

void InitSetupDialog(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_LANGUAGES);
    exitCode = SETUP_CANCELLED;
    CenterWindow(dialog);
    // SetClassLongPtrA is SetClassLongA on 32-bit Windows; the 64-bit headers
    // have only the pointer-sized form.
    SetClassLongPtrA(dialog, GCLP_HICON, reinterpret_cast<LONG_PTR>(g_state->icon));
    ShowHeaderIcon(dialog, WindowDpi(dialog));
    ApplyDialogTexts(dialog, DialogTextIds);
    if (!list) return;
    InsertListColumns(list, LanguageColumns);
    SetListColumnTexts(list, LanguageColumns);
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    FillEditionCombo(dialog);
    AddFixedLanguages(list);
    // A damaged setup shows its dialog all the same; OK then refuses to
    // install.
    const RunStart start = StartRun(DialogScanSink(dialog));
    const bool passive = IsUnattended(&g_state->commandLine);
    if (start == RUN_START_BUSY) {
        if (!passive) ShowFormattedMessage(dialog, TEXT_ANOTHER_SETUP, MB_ICONERROR, g_state->groupName);
        EndDialog(dialog, SETUP_ANOTHER_RUNNING);
        return;
    }
    PresetShortcutBoxes(dialog, InitDestination(dialog));
    char offending[5];
    if (!PresetLanguages(list, offending)) {
        char word[COMMAND_LINE_WORD_CAPACITY] = "/LANG=";
        AppendBounded(word, offending, sizeof word);
        ShowUsage(word);
        EndDialog(dialog, SETUP_BAD_COMMAND_LINE);
        return;
    }
    if (start == RUN_START_DAMAGED) {
        exitCode = SETUP_FAILED;
        if (passive) {
            EndDialog(dialog, SETUP_FAILED);
            return;
        }
        ShowStringMessage(dialog, TEXT_BROKEN_FILE, g_state->archivePath, MB_ICONERROR);
    }
    // /PASSIVE: OK is pressed by itself, once the dialog shows (the system
    // would show it only when its queue is empty: after the run).
    if (passive) {
        ShowWindow(dialog, SW_SHOW);
        PostMessageA(dialog, WM_COMMAND, IDC_INSTALL, 0);
    }
}

void CenterWindow(HWND window) {
    RECT desktop = {};
    RECT own = {};
    GetWindowRect(GetDesktopWindow(), &desktop);
    GetWindowRect(window, &own);
    int x = CenteredOrigin(desktop.right - desktop.left, own.right - own.left);
    int y = CenteredOrigin(desktop.bottom - desktop.top, own.bottom - own.top);
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
