// GCC for mingw-w64 has no __try/__except. Its excpt.h offers __try1 and
// __except1, but those are raw assembler (a fixed label pair on x86_64, so
// one use per file; an fs:0 frame on i686) and cannot jump back into C++
// code. The guard therefore gives GuardedCall an exception handler of its
// own, as __except would: on x86_64 through the function's unwind data
// (.seh_handler), on i686 as a record on the fs:0 chain. The system calls
// that handler only for an exception that no frame of the guarded code
// has taken, so shell code that probes memory and handles its own fault
// keeps it. The handler then unwinds the guarded frames, which runs their
// termination handlers (a lock the shell held is let go), and lands behind
// the __builtin_setjmp in GuardedCall, which GCC keeps ready for a jump.
//
// Tried and dropped: a vectored handler runs before every frame handler and
// took faults the shell meant to handle itself; an unhandled-exception
// filter runs only after every frame above the guard has declined, and the
// dispatcher of window-procedure callbacks (the dialog's, where shortcuts
// are made) takes every exception before that, as a C++ catch (...) of a
// caller may. A plain longjmp out of the handler left Wine's dispatcher
// records on the thread, and the next exception called into freed stack.
//
// On x86_64 the dispatcher walks the frames from the fault to GuardedCall
// by their unwind data: the files whose code runs inside the guard are
// built with unwind tables (see win32_sources.cmake).
#include "setup/win32/seh_guard_win32.h"

#include <windows.h>

#if defined(__i386__)
#include <intrin.h>
#endif

namespace {

struct SehGuard {
    void* jumpBuffer[5];  // __builtin_setjmp needs five words
    SehGuard* previous;
};

// Each thread's innermost guard, in a thread-local slot: the dialog's
// thread and the install run's (which makes the shortcuts) guard calls at
// the same time. Nested guards: the innermost GuardedCall frame is asked
// first, and its guard is the active one. The slot is taken at the first
// guard of the process; kept as its index + 1, so that 0 (as it starts)
// stands for none.
volatile LONG guardSlotPlusOne;

DWORD GuardSlot() {
    if (!guardSlotPlusOne) {
        const DWORD slot = TlsAlloc();
        // Another thread may have taken one first; its slot is the one.
        if (slot != TLS_OUT_OF_INDEXES &&
            InterlockedCompareExchange(&guardSlotPlusOne, static_cast<LONG>(slot + 1), 0) != 0)
            TlsFree(slot);
    }
    return static_cast<DWORD>(guardSlotPlusOne) - 1;  // TLS_OUT_OF_INDEXES without one
}

SehGuard* ActiveGuard() {
    const DWORD slot = static_cast<DWORD>(guardSlotPlusOne) - 1;
    return slot == TLS_OUT_OF_INDEXES ? nullptr : static_cast<SehGuard*>(TlsGetValue(slot));
}

}  // namespace

// Referred to by name from the assembler directive below.
extern "C" EXCEPTION_DISPOSITION SetupGuardHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT*, void* dispatcher) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
    SehGuard* guard = ActiveGuard();
    if (!guard) return ExceptionContinueSearch;
#if defined(__x86_64__)
    // As __C_specific_handler does for __except: unwind to GuardedCall's
    // frame and go on at the landing label, which __builtin_setjmp keeps in
    // the buffer's second word. Not reached again.
    DISPATCHER_CONTEXT* context = static_cast<DISPATCHER_CONTEXT*>(dispatcher);
    RtlUnwindEx(frame, guard->jumpBuffer[1], record, nullptr, context->ContextRecord, context->HistoryTable);
#else
    (void)dispatcher;
    RtlUnwind(frame, nullptr, record, nullptr);  // the records in front of ours go
#endif
    __builtin_longjmp(guard->jumpBuffer, 1);
}

namespace {

#if defined(__i386__)
struct SehRegistration {
    SehRegistration* previous;
    void* handler;
};
#endif

// Kept out of line so that its frame, which __builtin_setjmp saves, stays
// the one the handler jumps back into.
__attribute__((noinline)) int GuardedCall(SehGuard* guard, void (*body)(void*), void* argument) {
#if defined(__x86_64__)
    __asm__(".seh_handler SetupGuardHandler, @except");
#else
    volatile SehRegistration registration = {reinterpret_cast<SehRegistration*>(__readfsdword(0)),
                                             reinterpret_cast<void*>(SetupGuardHandler)};
    __writefsdword(0, reinterpret_cast<DWORD>(&registration));
#endif
    int caught = 1;
    if (__builtin_setjmp(guard->jumpBuffer) == 0) {
        body(argument);
        caught = 0;
    }
#if defined(__i386__)
    __writefsdword(0, reinterpret_cast<DWORD>(registration.previous));
#endif
    return caught;
}

}  // namespace

bool RunWithSehGuard(void (*body)(void*), void* argument) {
    const DWORD slot = GuardSlot();
    // Without a slot (the process has none left) the call goes unguarded.
    if (slot == TLS_OUT_OF_INDEXES) {
        body(argument);
        return false;
    }
    SehGuard guard;
    guard.previous = static_cast<SehGuard*>(TlsGetValue(slot));
    TlsSetValue(slot, &guard);
    const bool caught = GuardedCall(&guard, body, argument) != 0;
    TlsSetValue(slot, guard.previous);
    return caught;
}
