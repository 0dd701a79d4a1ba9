#include "setup/core/name_rules.h"

#include "text/strings.h"

namespace {

// Windows-1252 superscript one, two and three: "COM¹" is a device as well.
constexpr char SUPERSCRIPT_ONE = '\xB9';
constexpr char SUPERSCRIPT_TWO = '\xB2';
constexpr char SUPERSCRIPT_THREE = '\xB3';

bool IsForbiddenCharacter(char c) {
    if (static_cast<uint8_t>(c) < 0x20) return true;
    switch (c) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
    case '?':
    case '*':
    case '\\':
    case '/': return true;
    default: return false;
    }
}

bool IsPortDigit(char c) {
    return (c >= '1' && c <= '9') || c == SUPERSCRIPT_ONE || c == SUPERSCRIPT_TWO || c == SUPERSCRIPT_THREE;
}

// The device names without a number, one after the other.
constexpr char DEVICE_NAMES[] = "CON\0PRN\0AUX\0NUL\0CONIN$\0CONOUT$\0";
constexpr uint32_t LONGEST_DEVICE_NAME = 7;
// Keys of Windows' own below HKEY_CURRENT_USER\Software, which no vendor's
// uninstaller should touch.
constexpr char SYSTEM_KEYS[] = "Microsoft\0Classes\0Policies\0Wow6432Node\0";

}  // namespace

bool IsDeviceName(const char* part, uint32_t length) {
    uint32_t stem = 0;
    while (stem < length && part[stem] && part[stem] != '.') ++stem;
    while (stem > 0 && part[stem - 1] == ' ') --stem;
    if (stem > LONGEST_DEVICE_NAME) return false;
    char upper[LONGEST_DEVICE_NAME + 1];
    for (uint32_t i = 0; i < stem; ++i) upper[i] = UpperAscii(part[i]);
    upper[stem] = 0;
    for (const char* device = DEVICE_NAMES; *device; device += TextLength(device) + 1)
        if (EqualsIgnoreCase(upper, device)) return true;
    // COM1 to COM9 and LPT1 to LPT9, also with a superscript digit.
    upper[3] = 0;
    return stem == 4 && (EqualsIgnoreCase(upper, "COM") || EqualsIgnoreCase(upper, "LPT")) && IsPortDigit(part[3]);
}

NamePartCheck CheckNamePart(const char* part, uint32_t length) {
    if (length == 0 || (length <= 2 && part[0] == '.' && part[length - 1] == '.'))
        return NAMEPART_EMPTY;  // "", "." or ".."
    // The second byte of a double-byte character is no character of its own.
    for (uint32_t i = 0; i < length; i += CharacterBytes(part + i))
        if (IsForbiddenCharacter(part[i])) return NAMEPART_FORBIDDEN;
    if (part[length - 1] == '.' || part[length - 1] == ' ') return NAMEPART_TRAILING_DOT;
    if (IsDeviceName(part, length)) return NAMEPART_DEVICE;
    return NAMEPART_OK;
}

NamePartCheck CheckGroupName(const char* group) {
    if (!group[0]) return NAMEPART_OK;
    for (const char* start = group;;) {
        const char* end = FindSeparator(start);
        if (!end) end = start + TextLength(start);
        NamePartCheck problem = CheckNamePart(start, static_cast<uint32_t>(end - start));
        if (problem != NAMEPART_OK) return problem;
        if (!*end) return NAMEPART_OK;
        start = end + 1;
    }
}

NamePartCheck CheckProductId(const char* id) { return id[0] ? CheckNamePart(id, TextLength(id)) : NAMEPART_OK; }

NamePartCheck CheckVendorName(const char* vendor) {
    return TextLength(vendor) >= FIELD_CAPACITY ? NAMEPART_TOO_LONG : CheckProductId(vendor);
}

bool IsWindowsSoftwareKey(const char* vendor) {
    for (const char* key = SYSTEM_KEYS; *key; key += TextLength(key) + 1)
        if (EqualsIgnoreCase(vendor, key)) return true;
    return false;
}
