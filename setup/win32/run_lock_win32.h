// The product's run lock (setup/core/run_lock.h) as the setup and the
// uninstaller take it.
#pragma once

enum RunLockResult {
    RUN_LOCK_TAKEN,       // this process holds it until it ends
    RUN_LOCK_HELD,        // another setup or uninstaller of the product holds it
    RUN_LOCK_NO_PRODUCT,  // no group name: nothing to lock, the run goes on
};

// Takes the lock of the product with this group name for the rest of the
// process: the system lets go of it as the process ends, however it ends.
// Taken on the program's main thread, which lives as long as the process.
// A lock that exists but cannot be opened (made by someone else, its
// access refused) counts as held: the run must not go on beside another.
// The thread that takes it holds it: it is taken again there, and once its
// holder has died.
RunLockResult TakeRunLock(const char* groupName);
