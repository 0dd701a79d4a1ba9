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
#include "text/strings.h"

static_assert(TEXT_CANCEL == IDCANCEL, "the Cancel button's text id is its control id");
static_assert(SETUP_CANCELLED == ERROR_INSTALL_USEREXIT && SETUP_FAILED == ERROR_INSTALL_FAILURE,
              "the exit codes deployment tools know from Windows Installer");

namespace {

// Posted by WM_DPICHANGED to itself: what the dialog units do not scale
// follows once the system has scaled the rest (wParam: the new DPI).
constexpr UINT WM_FIT_TO_DPI = WM_APP;

// What the dialog ends with, WinMain's exit code.
SetupExitCode outcome;

void OnCommand(HWND dialog, WORD id) {
    HWND list = GetDlgItem(dialog, IDC_LANGUAGES);
    switch (id) {
    case IDC_INSTALL: {
        // A run that wrote nothing and was no failure (a destination
        // refused, a question answered No) leaves the exit code as it was:
        // the user may go on, or leave as one who cancelled.
        const SetupExitCode code = ExitCodeFor(RunInstallation(dialog));
        if (code != SETUP_CANCELLED) outcome = code;
        if (code == SETUP_INSTALLED) PostMessageA(dialog, WM_CLOSE, 0, 0);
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
    case WM_CLOSE: EndDialog(dialog, outcome); break;
    case WM_CONTEXTMENU: OnContextMenu(dialog, reinterpret_cast<HWND>(wParam)); break;
    case WM_COMMAND: OnCommand(dialog, LOWORD(wParam)); break;
    default: break;
    }
    return FALSE;
}

void InitSetupDialog(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_LANGUAGES);
    outcome = SETUP_CANCELLED;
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
    // A descriptor is kept only up to what the setup needs of it.
    ExtractObserver observer = {};
    observer.memoryLimit = DESCRIPTOR_CAPACITY;
    const ExtractResult scan = ExtractArchiveFromStream(g_state->archive, ScanCallback, dialog, &observer, nullptr);
    // A group name that leads outside its folders marks the setup as broken
    // as a damaged archive does; OK then refuses to install.
    const bool usable = SettleProductNames(g_state);
    PresetShortcutBoxes(dialog, InitDestination(dialog));
    if (scan != EXTRACT_OK || !usable) {
        outcome = SETUP_FAILED;
        ShowStringMessage(dialog, TEXT_BROKEN_FILE, g_state->archivePath, MB_ICONERROR);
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
