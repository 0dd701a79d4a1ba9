#include "setup/closer_win32.h"

#include "setup/core/state.h"
#include "setup/win32/log_win32.h"
#include "text/strings.h"

namespace {

// How long a copy may take to answer WM_CLOSE, and then to end. A program
// with nothing to save closes in well under a second; one that asks its
// user to save holds the request until the user answers, which the setup
// does not wait for: after three seconds it asks its own user instead.
// Short enough that the setup never seems to hang, long enough for a
// program to write its settings on the way out.
constexpr UINT CLOSE_ANSWER_WAIT_MS = 3000;
constexpr DWORD CLOSE_EXIT_WAIT_MS = 3000;
// Programs waited for; copies beyond them count as running.
constexpr int PROGRAM_CAPACITY = 16;

struct CloseRound {
    HANDLE programs[PROGRAM_CAPACITY];  // of the windows that closed
    int programCount;
    int running;  // copies known to run on
};

BOOL CALLBACK AskToClose(HWND window, LPARAM parameter) {
    char name[FIELD_CAPACITY + 1];
    if (!GetClassNameA(window, name, sizeof name) || !EqualsIgnoreCase(name, g_state->windowClass)) return TRUE;
    CloseRound* round = reinterpret_cast<CloseRound*>(parameter);
    // The files a copy holds are free only once its program has ended. The
    // setup's own process is never waited for (its tests make windows of
    // the class).
    DWORD programId = 0;
    GetWindowThreadProcessId(window, &programId);
    HANDLE program = programId != GetCurrentProcessId() ? OpenProcess(SYNCHRONIZE, FALSE, programId) : nullptr;
    DWORD_PTR answer;
    if (IsWindowEnabled(window))
        SendMessageTimeoutA(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, CLOSE_ANSWER_WAIT_MS, &answer);
    if (!IsWindow(window) && program && round->programCount < PROGRAM_CAPACITY) {
        round->programs[round->programCount++] = program;
        return TRUE;
    }
    if (IsWindow(window) || program) round->running++;
    if (program) CloseHandle(program);
    return TRUE;
}

}  // namespace

int CloseRunningInstances() {
    if (!g_state->windowClass[0]) return 0;
    // EnumWindows lists the windows before it calls back: one that closes
    // meanwhile does not cut the walk short.
    CloseRound round = {};
    EnumWindows(AskToClose, reinterpret_cast<LPARAM>(&round));
    const DWORD start = GetTickCount();
    for (int i = 0; i < round.programCount; ++i) {
        const DWORD waited = GetTickCount() - start;
        if (WaitForSingleObject(round.programs[i], waited < CLOSE_EXIT_WAIT_MS ? CLOSE_EXIT_WAIT_MS - waited : 0) !=
            WAIT_OBJECT_0)
            round.running++;
        CloseHandle(round.programs[i]);
    }
    if (round.programCount || round.running)
        LogFormat("Asked %s to close: %d running", g_state->windowClass, round.running);
    return round.running;
}
