#include "text/strings.h"

namespace {

// One bit a byte value: set for the lead bytes of the ANSI code page.
uint8_t leadBytes[32];

// Length without trailing separators, keeping the separator of a root
// ("\" or "C:\").
uint32_t FolderLength(const char* path) {
    uint32_t n = 0;  // behind the last character that is no separator
    uint32_t i = 0;
    for (; path[i]; i += CharacterBytes(path + i))
        if (!IsPathSeparator(path[i])) n = i + CharacterBytes(path + i);
    if (n == 0) return i ? 1 : 0;
    if (n == 2 && path[1] == ':' && i > 2) return 3;
    return n;
}

}  // namespace

void SetLeadByteRanges(const uint8_t* ranges) {
    for (uint8_t& bits : leadBytes) bits = 0;
    for (uint32_t i = 0; i + 1 < LEAD_BYTE_RANGE_BYTES && ranges[i]; i += 2)
        for (uint32_t b = ranges[i]; b <= ranges[i + 1]; ++b) leadBytes[b >> 3] |= uint8_t(1 << (b & 7));
}

bool IsLeadByte(char c) {
    const uint8_t b = uint8_t(c);
    return (leadBytes[b >> 3] >> (b & 7)) & 1;
}

// The double-byte ANSI code pages (932, 936, 949, 950) take a character's
// second byte from 0x40 up, never 0x7F. A lead byte before any other byte
// stands alone, as the system's conversion takes it: the byte behind it (a
// ':', '/' or '?') is a character of its own, which a name check must see.
uint32_t CharacterBytes(const char* text) {
    const uint8_t second = static_cast<uint8_t>(text[1]);
    return IsLeadByte(text[0]) && second >= 0x40 && second != 0x7F ? 2 : 1;
}

const char* FindSeparator(const char* text) {
    for (; *text; text += CharacterBytes(text))
        if (IsPathSeparator(*text)) return text;
    return nullptr;
}

uint32_t TextLength(const char* text) {
    uint32_t n = 0;
    while (text[n]) ++n;
    return n;
}

AppendResult AppendBounded(char* dst, const char* src, uint32_t capacity) {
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

AppendResult CopyBounded(char* dst, const char* src, uint32_t capacity) {
    dst[0] = 0;
    return AppendBounded(dst, src, capacity);
}

AppendResult AppendPathPart(char* dst, const char* part, uint32_t capacity) {
    if (!dst || !part || !part[0]) return APPEND_OK;
    if (IsPathSeparator(part[0])) ++part;  // only one: "\\x" keeps a separator
    AddTrailingSeparator(dst, capacity);
    return AppendBounded(dst, part, capacity);
}

void AddTrailingSeparator(char* path, uint32_t capacity) {
    uint32_t n = TextLength(path);
    // Ends in a separator exactly when its name part is empty.
    if (n == 0 || NamePartOffset(path) == n) return;
    // A path that fills its buffer (as a registry value or environment
    // variable can) stays as it is rather than lose its terminator.
    if (n + 2 > capacity) return;
    path[n] = PATH_SEPARATOR;
    path[n + 1] = 0;
}

void StripLastComponent(char* path) {
    uint32_t p = 0;
    for (uint32_t i = 0; path[i]; i += CharacterBytes(path + i))
        if (IsPathSeparator(path[i])) p = i;
    if (p == 2 && path[1] == ':') p = 3;  // keep the drive root's separator
    path[p] = 0;
}

uint16_t NamePartOffset(const char* path) {
    uint32_t offset = 0;
    for (uint32_t i = 0; path[i]; i += CharacterBytes(path + i))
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

bool SameFolder(const char* a, const char* b) {
    const uint32_t n = FolderLength(a);
    if (n == 0 || n != FolderLength(b)) return false;
    for (uint32_t i = 0; i < n; i += CharacterBytes(a + i)) {
        // A double-byte character matches only itself, byte for byte.
        if (CharacterBytes(a + i) == 2) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            continue;
        }
        if (IsPathSeparator(a[i]) && IsPathSeparator(b[i])) continue;
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    }
    return true;
}

bool LiesInside(const char* path, const char* folder) {
    const uint32_t n = FolderLength(folder);
    if (n == 0 || TextLength(path) < n) return false;
    // Path goes on behind as many bytes as the folder has with a separator,
    // or ends there (a root such as "C:\" ends in one itself).
    if (path[n] && !IsPathSeparator(path[n]) && !IsPathSeparator(path[n - 1])) return false;
    char head[PATH_CAPACITY];
    CopyBounded(head, path, n + 1 <= PATH_CAPACITY ? n + 1 : PATH_CAPACITY);
    return SameFolder(head, folder);
}
