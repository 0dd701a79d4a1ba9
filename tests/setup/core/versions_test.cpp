// The version order behind the question before a downgrade.
#include <gtest/gtest.h>

#include "setup/core/versions.h"

namespace {

TEST(Versions, ComparePartByPartAsNumbers) {
    const struct {
        const char* version;
        const char* other;
        VersionOrder order;
    } cases[] = {
        {"3.2", "3.1", VERSION_NEWER},
        {"3.1", "3.2", VERSION_OLDER},
        {"3.1", "3.1", VERSION_SAME},
        {"3.10", "3.9", VERSION_NEWER},  // numbers, not text
        {"3.9", "3.10", VERSION_OLDER},
        {"10", "9.99", VERSION_NEWER},
        {"3.01", "3.1", VERSION_SAME},  // leading zeros count for nothing
        {"3.0", "3.00", VERSION_SAME},
        {"3.1", "3.1.0", VERSION_SAME},  // a missing part is 0
        {"3.1", "3.1.1", VERSION_OLDER},
        {"3.1.0.1", "3.1", VERSION_NEWER},
        {"1.999999999", "1.999999998", VERSION_NEWER},  // nine digits a part at most
        {"1.1234567890", "1.1", VERSIONS_NOT_COMPARABLE},
        {"1.1", "1.0000000001", VERSIONS_NOT_COMPARABLE},
        {"0", "0.0", VERSION_SAME},
        // Not dotted numbers: never compared.
        {"", "3.1", VERSIONS_NOT_COMPARABLE},
        {"3.1", "", VERSIONS_NOT_COMPARABLE},
        {"3.2 beta", "3.1", VERSIONS_NOT_COMPARABLE},
        {"v3.2", "3.1", VERSIONS_NOT_COMPARABLE},
        {"3..2", "3.1", VERSIONS_NOT_COMPARABLE},
        {"3.2.", "3.1", VERSIONS_NOT_COMPARABLE},
        {".3", "3.1", VERSIONS_NOT_COMPARABLE},
        {"3,2", "3.1", VERSIONS_NOT_COMPARABLE},
        {"3.1", "-3.2", VERSIONS_NOT_COMPARABLE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareVersions(c.version, c.other), c.order) << "\"" << c.version << "\" vs \"" << c.other << "\"";
}

}  // namespace
