#include "setup/answering_win32.h"

#include "setup/win32/owners_win32.h"

namespace {

// Dispatches everything waiting; false once WM_QUIT was among it.
bool DispatchWaiting(HWND dialog, WPARAM* quitCode) {
    bool quit = false;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit = true;
            *quitCode = message.wParam;
        } else if (!IsDialogMessageA(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return !quit;
}

}  // namespace

void RunWhileAnswering(HWND dialog, LPTHREAD_START_ROUTINE work, void* argument) {
    KernelHandle thread(CreateThread(nullptr, 0, work, argument, 0, nullptr));
    bool quit = false;
    WPARAM quitCode = 0;
    if (!thread.valid()) {
        work(argument);
        quit = !DispatchWaiting(dialog, &quitCode);
    } else {
        HANDLE handle = thread.get();
        for (;;) {
            // The thread's end comes first when both are there; what it
            // posted before it ended is dispatched all the same.
            const DWORD wait = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT);
            quit |= !DispatchWaiting(dialog, &quitCode);
            if (wait != WAIT_OBJECT_0 + 1) break;
        }
        WaitForSingleObject(handle, INFINITE);  // at its end already, unless the wait itself failed
    }
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
}
