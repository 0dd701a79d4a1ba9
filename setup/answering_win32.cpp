#include "setup/answering_win32.h"

#include "setup/owners_win32.h"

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
    if (!thread.valid()) {
        work(argument);
        return;
    }
    HANDLE handle = thread.get();
    bool quit = false;
    WPARAM quitCode = 0;
    // Messages sent by the work (status texts, list queries) are handled
    // inside PeekMessage, so the work never waits on a blocked dialog.
    while (MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
        quit |= !DispatchWaiting(dialog, &quitCode);
    WaitForSingleObject(handle, INFINITE);  // ended already, unless the wait itself failed
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
}
