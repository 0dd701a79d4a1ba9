/*
 * Joins a fixed prefix and the group name into the lock's name, refusing a cut name, which two
 * products could share.
 */
#include "setup/core/run_lock.h"

#include "text/strings.h"

namespace {

constexpr char RUN_LOCK_PREFIX[] = "Global\\setupkit-";

}  // namespace

bool BuildRunLockName(const char* groupName, char* out, uint32_t capacity) {
    if (capacity) out[0] = 0;
    if (!groupName[0] || CopyBounded(out, RUN_LOCK_PREFIX, capacity) != APPEND_OK ||
        AppendBounded(out, groupName, capacity) != APPEND_OK) {
        if (capacity) out[0] = 0;
        return false;
    }
    // sizeof counts the prefix's NUL, hence the - 1: the prefix keeps its case.
    UpperCaseAscii(out + sizeof RUN_LOCK_PREFIX - 1);
    return true;
}
