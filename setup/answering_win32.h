// Long work on a thread of its own while the dialog's thread goes on
// handling messages, so that the dialog answers, repaints and shows its
// status line; Windows marks a window that handles no messages for five
// seconds "Not responding".
#pragma once
#include <windows.h>

// Runs work(argument) on a new thread and dispatches this thread's messages
// (the dialog's keys through IsDialogMessage) until the work has ended: a
// handler of the message the work posts as its last act sets *ended, or
// the thread is seen to end (what it posted is dispatched then). The work
// reports to the dialog with posted messages only. A WM_QUIT met on the
// way is posted again afterwards. Without a thread the work runs here and
// its messages are dispatched after it.
void RunWhileAnswering(HWND dialog, LPTHREAD_START_ROUTINE work, void* argument, const bool* ended);
