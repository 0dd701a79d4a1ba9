#include "setup/closer_win32.h"

#include "setup/state.h"
#include "setup/strings.h"

namespace {

// Pause between rounds of WM_DESTROY, so that a window which outlives it
// for a while does not keep a core busy.
constexpr DWORD CLOSE_ROUND_PAUSE_MS = 50;
constexpr DWORD CLOSE_GIVE_UP_MS = 5000;
// A hung window is not waited for; one that answers may take as long as
// its user needs to decide about saving.
constexpr UINT CLOSE_ANSWER_WAIT_MS = 0x7FFFFFFF;
constexpr UINT DESTROY_ANSWER_WAIT_MS = 1000;

BOOL CALLBACK AskToClose(HWND window, LPARAM) {
    char name[FIELD_CAPACITY + 1];
    if (GetClassNameA(window, name, sizeof name) && EqualsIgnoreCase(name, g_state->windowClass)) {
        DWORD_PTR answer;
        SendMessageTimeoutA(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, CLOSE_ANSWER_WAIT_MS, &answer);
    }
    return TRUE;
}

}  // namespace

DWORD WINAPI CloseRunningInstances(LPVOID) {
    if (!g_state->windowClass[0]) return 0;
    // EnumWindows lists the windows before it calls back: one that closes
    // meanwhile does not cut the walk short.
    EnumWindows(AskToClose, 0);
    DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindWindowA(g_state->windowClass, nullptr);
        if (!window || GetTickCount() - start > CLOSE_GIVE_UP_MS) return 0;
        DWORD_PTR answer;
        SendMessageTimeoutA(window, WM_DESTROY, 0, 0, SMTO_ABORTIFHUNG, DESTROY_ANSWER_WAIT_MS,
                            &answer);
        Sleep(CLOSE_ROUND_PAUSE_MS);
    }
}
