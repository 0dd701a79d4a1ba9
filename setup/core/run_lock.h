// One setup or uninstaller of a product at a time: the name of the lock each
// holds from its start to its end.
#pragma once
#include <cstdint>

// out := "Global\setupkit-" + groupName, ASCII upper-cased: a named mutex
// in the machine-wide namespace, so that other users' logons see it too,
// one name for every spelling of the group the uninstall entry's key takes
// for the same. False, with out empty, for an empty group name or one that
// does not fit.
bool BuildRunLockName(const char* groupName, char* out, uint32_t capacity);
