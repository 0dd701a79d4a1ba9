#include "setup/win32/run_lock_win32.h"

#include <windows.h>

#include "setup/core/run_lock.h"
#include "text/strings.h"

RunLockResult TakeRunLock(const char* groupName) {
    char name[FIELD_CAPACITY + 32];
    if (!BuildRunLockName(groupName, name, sizeof name)) return RUN_LOCK_NO_PRODUCT;
    // Owned by this thread and never closed: the process holds it to its
    // end. Another process waits for it in vain; this thread takes it again
    // (a mutex counts its owner's takes: a second dialog in one process, as
    // the tests open), and so does anyone after a holder that died.
    HANDLE lock = CreateMutexA(nullptr, TRUE, name);
    if (!lock) return RUN_LOCK_HELD;
    const DWORD taken = WaitForSingleObject(lock, 0);
    if (taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED) return RUN_LOCK_TAKEN;
    CloseHandle(lock);
    return RUN_LOCK_HELD;
}
