// A structured-exception guard for calls into foreign code (the shell's link
// object): a fault inside ends only the guarded call.
#pragma once

// Runs body(argument). Returns 0 when it returned normally, 1 when a
// hardware fault (access violation, illegal instruction, ...) raised inside
// it was caught; the body's frames are then abandoned, not unwound.
int RunWithSehGuard(void (*body)(void*), void* argument);
