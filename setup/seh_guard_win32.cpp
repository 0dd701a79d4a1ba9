// GCC for mingw-w64 has no __try/__except. Its excpt.h offers __try1 and
// __except1, but those are raw assembler (a fixed label pair on x86_64, so
// one use per file; an fs:0 frame on i686) and cannot jump back into C++
// code. Instead the guard uses what kernel32 offers on both targets: a
// vectored exception handler that, for a fault raised on the guarded
// thread, jumps back to the guard with __builtin_longjmp (a plain register
// restore, no unwinding through the foreign frames).
//
// Only hardware faults are taken. Software exceptions (RaiseException: C++
// and RPC exceptions, debug-output notices) pass on untouched, because a
// vectored handler runs before the frame handlers of the code that raised
// them and that code normally handles them itself.
#include "setup/seh_guard_win32.h"

#include <windows.h>

#if defined(__i386__)
#include <intrin.h>
#endif

namespace {

struct SehGuard {
    void* jumpBuffer[5];   // __builtin_setjmp needs five words
    DWORD threadId;
    SehGuard* previous;
#if defined(__i386__)
    DWORD frameChain;      // fs:0 at entry: the abandoned frames' records must go
#endif
};

// Only the dialog thread guards calls; the thread id check keeps faults of
// any other thread out of the guard all the same.
SehGuard* volatile activeGuard = nullptr;

bool IsHardwareFault(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_STACK_OVERFLOW:
        return true;
    default:
        return false;
    }
}

LONG CALLBACK GuardHandler(EXCEPTION_POINTERS* info) {
    SehGuard* guard = activeGuard;
    if (!guard || guard->threadId != GetCurrentThreadId()) return EXCEPTION_CONTINUE_SEARCH;
    if (!IsHardwareFault(info->ExceptionRecord->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
    __builtin_longjmp(guard->jumpBuffer, 1);
}

// Kept out of line so that its frame, which __builtin_setjmp saves, stays
// the one the handler jumps back into.
__attribute__((noinline)) int GuardedCall(SehGuard* guard, void (*body)(void*), void* argument) {
    if (__builtin_setjmp(guard->jumpBuffer) == 0) {
        body(argument);
        return 0;
    }
#if defined(__i386__)
    __writefsdword(0, guard->frameChain);
#endif
    return 1;
}

}  // namespace

int RunWithSehGuard(void (*body)(void*), void* argument) {
    SehGuard guard;
    guard.threadId = GetCurrentThreadId();
    guard.previous = activeGuard;
#if defined(__i386__)
    guard.frameChain = __readfsdword(0);
#endif
    void* handler = AddVectoredExceptionHandler(1, GuardHandler);
    activeGuard = &guard;
    int caught = GuardedCall(&guard, body, argument);
    activeGuard = guard.previous;
    if (handler) RemoveVectoredExceptionHandler(handler);
    return caught;
}
