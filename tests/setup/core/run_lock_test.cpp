// The name of the lock that keeps a second setup or uninstaller of a
// product from running beside the first.
#include <gtest/gtest.h>

#include <string>

#include "setup/core/run_lock.h"

namespace {

TEST(BuildRunLockName, OneNameForEveryCaseOfTheGroup) {
    char name[64] = "junk";
    ASSERT_TRUE(BuildRunLockName("Kelmora Notes", name, sizeof name));
    EXPECT_STREQ(name, "Global\\setupkit-KELMORA NOTES");
    char other[64];
    ASSERT_TRUE(BuildRunLockName("kelmora NOTES", other, sizeof other));
    EXPECT_STREQ(other, name);  // the same uninstall entry: the same lock
    ASSERT_TRUE(BuildRunLockName("Harbor Tides", other, sizeof other));
    EXPECT_STRNE(other, name);  // another product does not wait for this one
    EXPECT_FALSE(BuildRunLockName("", name, sizeof name));
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(BuildRunLockName("Kelmora Notes", name, 20));  // never a cut name, which another could share
    EXPECT_STREQ(name, "");
}

}  // namespace
