// A test that cannot run for want of something the machine or the build
// lacks (the shared folder, a permission, a program another tree builds)
// skips on a user's machine and says what is missing. Under CI=true, where
// everything the tests need is there by design, that skip is a failure:
// nothing the tests stand on may vanish unnoticed.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

inline bool RunningInCi() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

// Ends the test: skipped, or failed under CI=true; `missing` (a string) says
// what is missing.
#define SKIP_UNLESS_CI(missing)                                                               \
    do {                                                                                      \
        if (RunningInCi()) GTEST_FAIL() << (missing) << " (CI=true: nothing may be missing)"; \
        GTEST_SKIP() << (missing);                                                            \
    } while (0)
