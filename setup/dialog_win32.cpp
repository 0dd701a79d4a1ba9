#include "setup/dialog_win32.h"

#include <commctrl.h>

#include "engine/extract.h"
#include "resources/resource_ids.h"
#include "setup/destination_win32.h"
#include "setup/install_win32.h"
#include "setup/language_list_win32.h"
#include "setup/messages_win32.h"
#include "setup/prescan_win32.h"
#include "setup/state.h"
#include "setup/string_tables.h"
#include "setup/strings.h"

static_assert(TEXT_CANCEL == IDCANCEL, "the Cancel button's text id is its control id");

namespace {

void OnCommand(HWND dialog, WORD id) {
    HWND list = GetDlgItem(dialog, IDC_LANGUAGES);
    switch (id) {
    case IDC_INSTALL:
        if (RunInstallation(dialog) == 0) PostMessageA(dialog, WM_CLOSE, 0, 0);
        break;
    case IDCANCEL:
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        break;
    case IDM_CHECK_ALL:
        CheckAllLanguages(list);
        break;
    case IDM_UNCHECK_ALL:
        UncheckAllLanguages(list);
        break;
    case IDM_INVERT_CHECKS:
        InvertLanguageChecks(list);
        break;
    case IDC_BROWSE:
        BrowseForDestination(dialog, IDC_DESTINATION);
        break;
    default:
        break;
    }
}

void OnContextMenu(HWND dialog, HWND source) {
    // Only the language list has a menu.
    if (source && source == GetDlgItem(dialog, IDC_LANGUAGES)) ShowLanguageMenu(dialog);
}

}  // namespace

// The notification code in wParam's high word is not looked at: a command
// works alike from a button, the Enter key or the context menu. Every
// message answers FALSE, WM_INITDIALOG included (no focus is set by us).
// While the installation runs, the dialog only answers, repaints and takes
// the run's messages: nothing starts twice and nothing closes it.
INT_PTR CALLBACK SetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsInstallationRunning()) return AnswerDuringInstallation(dialog, message, wParam, lParam);
    switch (message) {
    case WM_INITDIALOG:
        InitSetupDialog(dialog);
        break;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        break;
    case WM_CONTEXTMENU:
        OnContextMenu(dialog, reinterpret_cast<HWND>(wParam));
        break;
    case WM_COMMAND:
        OnCommand(dialog, LOWORD(wParam));
        break;
    default:
        break;
    }
    return FALSE;
}

void InitSetupDialog(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_LANGUAGES);
    CenterWindow(dialog);
    // SetClassLongPtrA is SetClassLongA on 32-bit Windows; the 64-bit headers
    // have only the pointer-sized form.
    SetClassLongPtrA(dialog, GCLP_HICON, reinterpret_cast<LONG_PTR>(g_state->icon));
    ApplyDialogTexts(dialog, DialogTextIds);
    if (!list) return;
    InsertListColumns(list, LanguageColumns);
    SetListColumnTexts(list, LanguageColumns);
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    FillEditionCombo(dialog);
    AddFixedLanguages(list);
    // A descriptor is kept only up to what the setup needs of it.
    ExtractObserver observer = {};
    observer.memoryLimit = DESCRIPTOR_CAPACITY;
    int scan = ExtractArchiveFromStream(g_state->archive, ScanCallback, dialog, &observer, nullptr);
    // A group name that leads outside its folders marks the setup as broken
    // as a damaged archive does; OK then refuses to install.
    int usable = SettleProductNames(g_state);
    InitDestination(dialog);
    if (scan != EXTRACT_OK || !usable)
        ShowStringMessage(dialog, TEXT_BROKEN_FILE, g_state->archivePath, MB_ICONERROR);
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
