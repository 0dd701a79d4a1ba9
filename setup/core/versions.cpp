#include "setup/core/versions.h"

#include <cstdint>

namespace {

// The part at *v (up to the next dot or the end) as a number: *v moves past
// it and its dot. False when it is no number of 1 to 9 digits, or a dot ends
// the text.
bool TakePart(const char** v, uint32_t* value) {
    uint32_t digits = 0;
    *value = 0;
    for (; **v >= '0' && **v <= '9'; ++*v) {
        if (++digits > 9) return false;
        *value = *value * 10 + static_cast<uint32_t>(**v - '0');
    }
    if (**v == '.') return *++*v && digits;
    return !**v && digits;
}

}  // namespace

VersionOrder CompareVersions(const char* version, const char* other) {
    if (!*version || !*other) return VERSIONS_NOT_COMPARABLE;
    int order = 0;  // of the first part that differs; the rest is still checked
    while (*version || *other) {
        uint32_t a = 0, b = 0;  // a missing part is 0
        if ((*version && !TakePart(&version, &a)) || (*other && !TakePart(&other, &b))) return VERSIONS_NOT_COMPARABLE;
        if (!order && a != b) order = a < b ? -1 : 1;
    }
    return order < 0 ? VERSION_OLDER : order > 0 ? VERSION_NEWER : VERSION_SAME;
}
