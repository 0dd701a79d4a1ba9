// Long work on a thread of its own while the dialog's thread goes on
// handling messages, so that the dialog answers, repaints and shows its
// status line; Windows marks a window that handles no messages for five
// seconds "Not responding".
#pragma once
#include <windows.h>

// Runs work(argument) on a new thread and dispatches this thread's messages
// (the dialog's keys through IsDialogMessage) until the thread has ended,
// then what it posted before it ended. The work reports to the dialog with
// posted messages, and asks through sent ones, which are dispatched the
// same way. A WM_QUIT met on the way is posted again afterwards. Without a
// thread the work runs here and its messages are dispatched after it.
void RunWhileAnswering(HWND dialog, LPTHREAD_START_ROUTINE work, void* argument);
