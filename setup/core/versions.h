// Product versions compared, for the question before an older version
// replaces a newer one.
#pragma once

enum VersionOrder {
    VERSIONS_NOT_COMPARABLE = 0,  // one of them is not dotted numbers
    VERSION_OLDER,
    VERSION_SAME,
    VERSION_NEWER,
};

// How version compares to other. Both must be dotted numbers ("3", "3.1",
// "2.10.04": 1 to 9 digits a part, parts parted by single dots); parts are
// compared as numbers from the left ("3.10" is newer than "3.9", "3.01"
// the same as "3.1"), and a missing part counts as 0 ("3.1" = "3.1.0").
// Anything else ("", "3.1 beta", "v3", "3..1", "3.") is not comparable:
// the setup then asks nothing.
VersionOrder CompareVersions(const char* version, const char* other);
