// A structured-exception guard for calls into foreign code (the shell's link
// object): a fault inside that the foreign code does not handle itself ends
// only the guarded call. Each thread has guards of its own: a fault on one
// thread is never taken by a guard another thread has set up.
#pragma once

// Runs body(argument). Returns false when it returned normally, true when an
// exception raised inside it reached the guard because no handler of the
// guarded code took it; the body's frames are then abandoned, not unwound.
bool RunWithSehGuard(void (*body)(void*), void* argument);
