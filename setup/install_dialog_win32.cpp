#include "setup/install_dialog_win32.h"

#include <commctrl.h>

#include "engine/memory.h"
#include "resources/resource_ids.h"
#include "setup/answering_win32.h"
#include "setup/core/dialog_rules.h"
#include "setup/core/state.h"
#include "setup/core/string_tables.h"
#include "setup/install_run_win32.h"
#include "setup/language_list_win32.h"
#include "setup/messages_win32.h"
#include "setup/shortcut_boxes_win32.h"
#include "setup/taskbar_progress_win32.h"
#include "text/strings.h"

namespace {

// Everything the user could press or change while the run works.
constexpr int INPUT_CONTROLS[] = {IDC_INSTALL, IDCANCEL,       IDC_EDITION,      IDC_LANGUAGES,        IDC_DESTINATION,
                                  IDC_BROWSE,  IDC_START_MENU, IDC_DESKTOP_ICON, IDC_QUICK_LAUNCH_ICON};

// Posted by the run's thread: a path for the status line (lParam: a copy
// from AllocZeroed, freed by the handler), the progress (wParam: thousandths
// done). Sent by it: the question whether to ask running copies again
// (answer: TRUE for Retry).
constexpr UINT WM_INSTALL_STATUS = WM_APP + 1;
constexpr UINT WM_INSTALL_RETRY_QUESTION = WM_APP + 2;
constexpr UINT WM_INSTALL_PROGRESS = WM_APP + 3;

// The dialog's one piece of state about the run: while it works, the
// dialog procedure only answers (AnswerDuringInstallation).
bool installationRunning = false;

// What the user chose, read into the choices: true, or false when OK cannot
// run (no destination, no edition box). The unticked languages go into a
// block of their own (choices->uncheckedLanguages): INSTALL_NO_MEMORY in
// *outcome when there is no memory for it.
bool ReadChoices(HWND dialog, InstallChoices* choices, InstallOutcome* outcome) {
    if (!GetDlgItemTextA(dialog, IDC_DESTINATION, choices->destination, PATH_CAPACITY)) return false;
    if (!choices->destination[0]) return false;
    choices->destinationCut =
        GetWindowTextLengthA(GetDlgItem(dialog, IDC_DESTINATION)) >= static_cast<int>(PATH_CAPACITY);
    HWND combo = GetDlgItem(dialog, IDC_EDITION);
    if (!combo) return false;
    LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (index < 0) index = 0;
    SetEditionCode(choices,
                   static_cast<EditionCode>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0)));
    HWND list = GetDlgItem(dialog, IDC_LANGUAGES);
    const int items = list ? static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)) : 0;
    if (items > 0) {
        choices->uncheckedLanguages = static_cast<LanguageCode*>(AllocZeroed(sizeof(LanguageCode) * items));
        if (!choices->uncheckedLanguages) outcome->own = INSTALL_NO_MEMORY;
    }
    for (int i = 0; i < items && choices->uncheckedLanguages; ++i)
        if (!IsLanguageChosen(GetLanguageState(list, i)))
            choices->uncheckedLanguages[choices->uncheckedCount++] = GetLanguageCode(list, i);
    ReadShortcutBoxes(dialog, choices);
    // /PASSIVE: nobody is there to answer.
    choices->unattended = IsUnattended(&g_state->commandLine);
    choices->allowDowngrade = g_state->commandLine.allowDowngrade;
    return true;
}

// The input controls, off while the run works, when the progress bar shows
// instead (and is set back for the next run).
void EnableInput(HWND dialog, BOOL enable) {
    for (int id : INPUT_CONTROLS) EnableWindow(GetDlgItem(dialog, id), enable);
    HWND bar = GetDlgItem(dialog, IDC_PROGRESS);
    SendMessageA(bar, PBM_SETRANGE32, 0, 1000);
    SendMessageA(bar, PBM_SETPOS, 0, 0);
    ShowWindow(bar, enable ? SW_HIDE : SW_SHOW);
    if (enable) EndTaskbarProgress(dialog);
    EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, enable ? MF_ENABLED : MF_GRAYED);
    // The focus may have been on a control that was disabled.
    if (enable) SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_INSTALL)), TRUE);
}

// ---- The run's listener: the dialog is its context

void PostStatus(void* dialog, const char* text) {
    const uint32_t size = TextLength(text) + 1;
    char* copy = static_cast<char*>(AllocZeroed(size));
    if (!copy) return;
    CopyBounded(copy, text, size);
    if (!PostMessageA(static_cast<HWND>(dialog), WM_INSTALL_STATUS, 0, reinterpret_cast<LPARAM>(copy))) FreeBlock(copy);
}

// "Kelmora Notes 3.2 is installed. Replace it with the older version
// 3.1?" Asked on the dialog's thread, before the run starts.
bool AskToReplaceNewer(void* dialog, const char* installed) {
    return ShowFormattedMessage(static_cast<HWND>(dialog), TEXT_OLDER_VERSION, MB_YESNO | MB_ICONQUESTION,
                                g_state->groupName, installed, g_state->productVersion) == IDYES;
}

void PostProgress(void* dialog, uint32_t permille) {
    PostMessageA(static_cast<HWND>(dialog), WM_INSTALL_PROGRESS, permille, 0);
}

// Asked from the run's thread: the question goes to the dialog's, where
// AnswerDuringInstallation puts it to the user.
bool SendRetryQuestion(void* dialog) {
    return SendMessageA(static_cast<HWND>(dialog), WM_INSTALL_RETRY_QUESTION, 0, 0) != 0;
}

// "Please close Kelmora Notes, then press Retry.": true for Retry.
bool AskToCloseCopies(HWND dialog) {
    return ShowFormattedMessage(dialog, TEXT_CLOSE_PROGRAM, MB_RETRYCANCEL | MB_ICONEXCLAMATION,
                                g_state->groupName[0] ? g_state->groupName : g_state->windowClass) == IDRETRY;
}

// ---- Steps 2 to 4 on a thread of their own

struct RunCall {
    InstallJob* job;
    const InstallListener* listener;
    InstallOutcome outcome;
};

DWORD WINAPI RunWorker(LPVOID parameter) {
    RunCall* call = static_cast<RunCall*>(parameter);
    call->outcome = RunInstallJob(call->job, call->listener);
    return 0;
}

// The run while the dialog answers; its outcome.
InstallOutcome RunAnswering(HWND dialog, InstallJob* job, const InstallListener* listener) {
    RunCall call = {.job = job, .listener = listener, .outcome = {}};
    installationRunning = true;
    EnableInput(dialog, FALSE);
    RunWhileAnswering(dialog, RunWorker, &call);
    installationRunning = false;
    return call.outcome;
}

void ShowFailure(HWND dialog, const InstallOutcome& result) {
    if (IsUnattended(&g_state->commandLine)) return;  // the log tells it
    if (const uint32_t code = FailureSystemError(result)) {
        ShowSystemError(dialog, code, nullptr);
    } else if (const uint16_t text = FailureTextId(result)) {
        ShowStringMessage(dialog, text, g_state->archivePath, MB_ICONERROR);
    }
}

// The success text, and the restart's as a paragraph of its own.
void ShowSuccess(HWND dialog, bool restartNeeded) {
    if (IsUnattended(&g_state->commandLine)) return;
    char message[MESSAGE_TEXT_CAPACITY + 1];
    if (!BuildSuccessMessage(g_state->stringTable, g_state->groupName, message)) return;
    if (restartNeeded) {
        AppendBounded(message, "\n\n", sizeof message);
        const uint32_t n = TextLength(message);
        LookupString(g_state->stringTable, TEXT_RESTART_NEEDED, message + n, sizeof message - 1 - n);
    }
    char caption[PATH_CAPACITY];
    caption[0] = 0;
    GetWindowTextA(dialog, caption, PATH_CAPACITY);
    ShowMessage(dialog, message, caption, MB_ICONINFORMATION);
}

// The wait cursor over the dialog while the installation runs.
INT_PTR ShowWaitCursor(HWND dialog) {
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
    return TRUE;
}

}  // namespace

bool IsInstallationRunning() { return installationRunning; }

INT_PTR AnswerDuringInstallation(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETCURSOR: return ShowWaitCursor(dialog);
    case WM_INSTALL_STATUS:
        SetDlgItemTextA(dialog, IDC_STATUS, reinterpret_cast<const char*>(lParam));
        FreeBlock(reinterpret_cast<void*>(lParam));
        return TRUE;
    case WM_INSTALL_RETRY_QUESTION: SetWindowLongPtrA(dialog, DWLP_MSGRESULT, AskToCloseCopies(dialog)); return TRUE;
    case WM_INSTALL_PROGRESS:
        SendDlgItemMessageA(dialog, IDC_PROGRESS, PBM_SETPOS, wParam, 0);
        ShowTaskbarProgress(dialog, static_cast<uint32_t>(wParam));
        return TRUE;
    default: return FALSE;
    }
}

InstallOutcome RunInstallation(HWND dialog, bool* restartNeeded) {
    InstallJob job = {};
    if (!ReadChoices(dialog, &job.choices, &job.outcome)) return {EXTRACT_OK, INSTALL_NO_DESTINATION, 0};
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    const InstallListener listener = {
        .writing = PostStatus,
        .progress = PostProgress,
        .replaceNewer = AskToReplaceNewer,
        .retryRunningCopies = SendRetryQuestion,
        .context = dialog,
    };
    InstallOutcome result = CheckInstallJob(&job, &listener);
    if (!RunFailed(result)) result = RunAnswering(dialog, &job, &listener);
    FreeAndClear(&job.choices.uncheckedLanguages);
    SetCursor(previous);
    LogInstallOutcome(result, job.restartNeeded);
    if (restartNeeded) *restartNeeded = job.restartNeeded;
    if (RunFailed(result)) {
        EnableInput(dialog, TRUE);
        ShowFailure(dialog, result);
        return result;
    }
    SetDlgItemTextA(dialog, IDC_STATUS, "");
    ShowSuccess(dialog, job.restartNeeded);
    return result;
}
