#include "setup/core/install_records.h"

#include <cstring>

#include "setup/core/name_rules.h"
#include "text/strings.h"

bool BuildUninstallKeyPath(const char* groupName, char* keyPath, uint32_t capacity) {
    keyPath[0] = 0;
    if (!groupName[0]) return false;  // would name the Uninstall key itself
    CopyBounded(keyPath, UNINSTALL_KEY_PREFIX, capacity);
    AppendBounded(keyPath, groupName, capacity);
    return true;
}

void BuildUninstallString(const char* destination, char* out, uint32_t capacity) {
    CopyBounded(out, "\"", capacity);
    AppendBounded(out, destination, capacity);
    AppendPathPart(out, UNINSTALLER_NAME, capacity);
    AppendBounded(out, "\"", capacity);
}

void AddQuietSwitch(char* uninstallString, uint32_t capacity) {
    AppendBounded(uninstallString, UNINSTALL_QUIET_SWITCH, capacity);
}

uint32_t EstimatedSizeKiB(uint64_t bytes) {
    const uint64_t kib = bytes / 1024 + (bytes % 1024 != 0);
    return kib > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(kib);
}

void BuildInstallLocationKey(const char* vendor, char* keyPath, uint32_t capacity) {
    CopyBounded(keyPath, INSTALL_LOCATION_KEY_STEM, capacity);
    AppendBounded(keyPath, vendor[0] ? vendor : INSTALL_LOCATION_DEFAULT_VENDOR, capacity);
}

bool IsInstallLocationKey(const char* keyPath) {
    const uint32_t stem = sizeof INSTALL_LOCATION_KEY_STEM - 1;
    const char* vendor = keyPath + stem;
    return TextLength(keyPath) > stem && memcmp(keyPath, INSTALL_LOCATION_KEY_STEM, stem) == 0 &&
           CheckVendorName(vendor) == NAMEPART_OK && !IsWindowsSoftwareKey(vendor);
}

namespace {

constexpr bool IsConcatenation(const char* whole, const char* first, const char* second) {
    while (*first)
        if (*whole++ != *first++) return false;
    while (*second)
        if (*whole++ != *second++) return false;
    return *whole == 0;
}
static_assert(IsConcatenation(INSTALL_LOCATION_KEY, INSTALL_LOCATION_KEY_STEM, INSTALL_LOCATION_DEFAULT_VENDOR),
              "the setup's own install-location key is the stem and its default vendor");

}  // namespace
