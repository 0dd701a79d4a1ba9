/*
 * Makes the temporary names of an install run and recognizes them again later. Both directions use
 * the same two prefixes and hexadecimal digits, so a change to the name's form must suit both.
 */
#include "setup/core/temporary_names.h"

#include <cstring>

#include "text/strings.h"

namespace {

// By TemporaryKind; the same length each.
constexpr char TEMPORARY_NAMES[2][15] = {"~setupkit-new-", "~setupkit-old-"};
constexpr uint32_t TEMPORARY_NAME_LENGTH = 14;
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

}  // namespace

bool BuildTemporaryPath(const char* targetPath, TemporaryKind kind, uint32_t counter, char* out, uint32_t capacity) {
    // Room for the prefix, the 8 digits of the largest 32-bit counter and the NUL.
    char name[TEMPORARY_NAME_LENGTH + 9];
    memcpy(name, TEMPORARY_NAMES[kind], TEMPORARY_NAME_LENGTH);
    uint32_t n = TEMPORARY_NAME_LENGTH;
    // For 0x1F the shift falls from 28 to 4, giving "1F"; for 0 it stops at 0, giving "0".
    int shift = 28;
    while (shift > 0 && !(counter >> shift)) shift -= 4;  // no leading zeros
    for (; shift >= 0; shift -= 4) name[n++] = HEX_DIGITS[(counter >> shift) & 15];
    name[n] = 0;
    CopyBounded(out, targetPath, capacity);
    out[NamePartOffset(out)] = 0;  // the target's folder, its separator kept
    return AppendBounded(out, name, capacity) == APPEND_OK;
}

bool IsInstallLeftoverName(const char* namePart) {
    for (const char* kind : TEMPORARY_NAMES) {
        // A shorter name ends the comparison at its NUL, which matches no prefix character.
        uint32_t n = 0;
        while (n < TEMPORARY_NAME_LENGTH && UpperAscii(namePart[n]) == UpperAscii(kind[n])) ++n;
        if (n < TEMPORARY_NAME_LENGTH) continue;
        const char* digits = namePart + n;
        for (n = 0; digits[n]; ++n)
            if (n == 8 || !strchr(HEX_DIGITS, UpperAscii(digits[n]))) return false;
        // A prefix without digits is no temporary name.
        return n > 0;
    }
    return false;
}
