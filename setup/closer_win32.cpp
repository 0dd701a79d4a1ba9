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
// Hung windows beyond this many are left to fail the run like any window
// that stays.
constexpr int HUNG_CAPACITY = 16;

struct HungWindows {
    HWND windows[HUNG_CAPACITY];
    int count;
};

BOOL CALLBACK AskToClose(HWND window, LPARAM parameter) {
    char name[FIELD_CAPACITY + 1];
    if (GetClassNameA(window, name, sizeof name) && EqualsIgnoreCase(name, g_state->windowClass)) {
        DWORD_PTR answer;
        HungWindows* hung = reinterpret_cast<HungWindows*>(parameter);
        if (!SendMessageTimeoutA(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, CLOSE_ANSWER_WAIT_MS, &answer) &&
            IsWindow(window) && hung->count < HUNG_CAPACITY)
            hung->windows[hung->count++] = window;
    }
    return TRUE;
}

}  // namespace

DWORD WINAPI CloseRunningInstances(LPVOID) {
    if (!g_state->windowClass[0]) return 0;
    // EnumWindows lists the windows before it calls back: one that closes
    // meanwhile does not cut the walk short.
    HungWindows hung = {};
    EnumWindows(AskToClose, reinterpret_cast<LPARAM>(&hung));
    const DWORD start = GetTickCount();
    for (;;) {
        bool left = false;
        for (int i = 0; i < hung.count; ++i) {
            if (!IsWindow(hung.windows[i])) continue;
            left = true;
            DWORD_PTR answer;
            SendMessageTimeoutA(hung.windows[i], WM_DESTROY, 0, 0, SMTO_ABORTIFHUNG, DESTROY_ANSWER_WAIT_MS,
                                &answer);
        }
        if (!left || GetTickCount() - start > CLOSE_GIVE_UP_MS) return 0;
        Sleep(CLOSE_ROUND_PAUSE_MS);
    }
}
