#include "setup/strings.h"

uint32_t TextLength(const char* text) {
    uint32_t n = 0;
    while (text[n]) ++n;
    return n;
}

int AppendBounded(char* dst, const char* src, uint32_t capacity) {
    if (capacity == 0) return APPEND_OK;
    uint32_t used = TextLength(dst);
    // Signed: a dst that already fills (or overfills) its buffer has no room.
    int64_t room = int64_t(capacity) - 1 - int64_t(used);
    if (room <= 0) return APPEND_NO_ROOM;
    uint32_t n = 0;
    while (src[n] && n < room) {
        dst[used + n] = src[n];
        ++n;
    }
    dst[used + n] = 0;
    return src[n] ? APPEND_TRUNCATED : APPEND_OK;
}

int CopyBounded(char* dst, const char* src, uint32_t capacity) {
    dst[0] = 0;
    return AppendBounded(dst, src, capacity);
}

int AppendPathPart(char* dst, const char* part, uint32_t capacity) {
    if (!dst || !part || !part[0]) return APPEND_OK;
    if (IsPathSeparator(part[0])) ++part;  // only one: "\\x" keeps a separator
    AddTrailingSeparator(dst, capacity);
    return AppendBounded(dst, part, capacity);
}

void AddTrailingSeparator(char* path, uint32_t capacity) {
    uint32_t n = TextLength(path);
    if (n == 0 || IsPathSeparator(path[n - 1])) return;
    // A path that fills its buffer (as a registry value or environment
    // variable can) stays as it is rather than lose its terminator.
    if (n + 2 > capacity) return;
    path[n] = PATH_SEPARATOR;
    path[n + 1] = 0;
}

void StripLastComponent(char* path) {
    uint32_t p = 0;
    for (uint32_t i = 0; path[i]; ++i)
        if (IsPathSeparator(path[i])) p = i;
    if (p == 2 && path[1] == ':') p = 3;  // keep the drive root's separator
    path[p] = 0;
}

uint16_t NamePartOffset(const char* path) {
    uint32_t offset = 0;
    for (uint32_t i = 0; path[i]; ++i)
        if (IsPathSeparator(path[i])) offset = i + 1;
    return uint16_t(offset);  // texts here are far shorter than 64 KiB
}

bool EqualsIgnoreCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (UpperAscii(*a) != UpperAscii(*b)) return false;
        if (!*a) return true;
    }
}

bool EndsWithIgnoreCase(const char* text, const char* suffix) {
    uint32_t n = TextLength(text);
    uint32_t m = TextLength(suffix);
    return n >= m && EqualsIgnoreCase(text + (n - m), suffix);
}

void UpperCaseAscii(char* text) {
    for (; *text; ++text) *text = UpperAscii(*text);
}

const char* MessageCaptionPart(const char* caption) {
    const char* part = caption + NamePartOffset(caption);
    return part[0] ? part : caption;
}
