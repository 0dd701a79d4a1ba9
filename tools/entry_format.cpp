/*
 * Turns the header fields, sizes and result codes of archive entries into short texts for people
 * to read. The formatters build their text in a local buffer or string and return it as a
 * std::string, while the status functions return string literals that the caller must not free.
 * ResultText passes a bad archive on to BadArchiveText, so the specific reason replaces a general
 * message. Two small predicates at the end classify an entry by its header. Nothing here keeps
 * state between calls.
 */
#include "tools/entry_format.h"

#include <cstdio>

// The date sits in the upper 16 bits and the time in the lower: 0x5A214000 gives "2025-01-01
// 08:00:00". Years count from 1980 and seconds are stored in steps of two. Fields are printed
// unchecked, so 0 shows as "1980-00-00 00:00:00".
std::string FormatDosDateTime(uint32_t t) {
    char text[32];
    const uint32_t date = t >> 16, time = t & 0xFFFF;
    snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", ((date >> 9) & 0x7F) + 1980, (date >> 5) & 0x0F,
             date & 0x1F, time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    return text;
}

std::string FormatAttributes(uint32_t a) {
    // Each attribute has a fixed column, so listings line up: read-only with archive gives
    // ".R..A".
    std::string s = ".....";
    if (a & ATTRIBUTE_DIRECTORY) s[0] = 'D';
    if (a & ATTRIBUTE_READONLY) s[1] = 'R';
    if (a & ATTRIBUTE_HIDDEN) s[2] = 'H';
    if (a & ATTRIBUTE_SYSTEM) s[3] = 'S';
    if (a & ATTRIBUTE_ARCHIVE) s[4] = 'A';
    return s;
}

std::string FormatMethod(uint8_t method) {
    char text[8];
    // These values are the ASCII digits '0' to '5', so %c prints the digit itself: 0x33 gives
    // "m3". Any other value appears in hex.
    if (method >= 0x30 && method <= 0x35)
        snprintf(text, sizeof text, "m%c", method);
    else
        snprintf(text, sizeof text, "0x%02X", method);
    return text;
}

std::string FormatRatio(uint64_t packed, uint64_t unpacked) {
    char text[16];
    // An empty entry has no ratio, and this test also keeps the division below from dividing by
    // zero.
    if (unpacked == 0)
        snprintf(text, sizeof text, "-");
    else
        snprintf(text, sizeof text, "%llu%%",
                 static_cast<unsigned long long>((packed * 100 + unpacked / 2) / unpacked));
    return text;
}

std::string FormatSize(uint64_t bytes) {
    char text[32];
    // Units are decimal, so 1536 bytes show as "1.5 KB"; MB is the largest unit, and 2500000000
    // gives "2500.0 MB".
    if (bytes < 1000)
        snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else if (bytes < 1000000)
        snprintf(text, sizeof text, "%.1f KB", bytes / 1e3);
    else
        snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    return text;
}

const char* StatusText(EntryStatus status) {
    switch (status) {
    case ENTRY_OK: return "OK";
    case ENTRY_NOT_CHECKED: return "not checked";
    case ENTRY_BAD_CRC: return "checksum error";
    case ENTRY_TRUNCATED: return "packed data ends early (checksum error)";
    case ENTRY_UNSUPPORTED_METHOD: return "unsupported method (1.5 or older)";
    case ENTRY_UNSUPPORTED_AUDIO: return "unsupported method (multimedia)";
    case ENTRY_TOO_LARGE: return "entry of 2 GiB or more is not supported";
    case ENTRY_CREATE_FAILED: return "cannot create the output file";
    case ENTRY_WRITE_FAILED: return "cannot write the output file";
    }
    // Reached for a value outside the cases above. With no default label, a compiler can warn when
    // a new enumerator lacks its text.
    return "unknown";
}

const char* BadArchiveText(BadArchiveReason reason) {
    switch (reason) {
    // Same words as the fallback below, so a bad archive reported without a reason still gets a
    // sensible message.
    case BAD_ARCHIVE_NONE: return "not a usable archive";
    case BAD_ARCHIVE_OPEN_FAILED: return "cannot open the file";
    case BAD_ARCHIVE_NOT_FOUND: return "no archive found in the file";
    case BAD_ARCHIVE_OLD_FORMAT: return "archive in the old 1.x format is not supported";
    case BAD_ARCHIVE_CONTINUED:
        return "the first entry continues from a previous volume (multi-volume sets are not supported)";
    case BAD_ARCHIVE_SPLIT: return "the last entry continues in a next volume (multi-volume sets are not supported)";
    case BAD_ARCHIVE_TOO_LARGE: return "an entry or position passes 2 GiB";
    case BAD_ARCHIVE_CUT: return "the archive is cut short";
    case BAD_ARCHIVE_HEADER_CHECK: return "the archive is damaged: a header fails its check value";
    case BAD_ARCHIVE_BAD_HEADER: return "the archive is damaged: a block header is invalid";
    }
    return "not a usable archive";
}

const char* ResultText(ExtractResult result, BadArchiveReason reason) {
    switch (result) {
    case EXTRACT_OK: return "read through";
    // The one case that looks at reason; for the other results its value does not matter.
    case EXTRACT_BAD_ARCHIVE: return BadArchiveText(reason);
    case EXTRACT_NO_CONTEXT: return "out of memory (no room for the engine's working record)";
    case EXTRACT_NO_WINDOW: return "out of memory (no room for the 1 MiB decompression window)";
    case EXTRACT_NO_COPY_BUFFER: return "out of memory (no room to copy or collect an entry)";
    case EXTRACT_BAD_CRC: return "an entry failed its checksum";
    case EXTRACT_CREATE_FAILED: return "an output file could not be created";
    case EXTRACT_WRITE_FAILED: return "an output file could not be written whole";
    }
    return "the engine stopped for a reason this program does not know";
}

// A stored entry does not count as old, whatever its version; for other methods kLastOldVersion
// itself is still old.
bool IsOldMethod(const FileHeader& h) { return h.method != METHOD_STORED && h.unpackVersion <= kLastOldVersion; }

bool IsDirectoryEntry(const FileHeader& h) { return (h.attributes & ATTRIBUTE_DIRECTORY) != 0; }
