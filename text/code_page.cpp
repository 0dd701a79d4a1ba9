/*
 * Converts text between Windows-1252 bytes and Unicode code points, and writes code points as
 * UTF-8. Both directions look up 0x80..0x9F in kHigh, one by index and the other by search, so a
 * change to the table reaches both; every other byte equals its code point.
 */
#include "text/code_page.h"

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 where the code page has no character.
constexpr uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// The thresholds pick the shortest form, and each continuation byte carries six bits: 0x20AC
// becomes E2 82 AC.
void AppendUtf8(std::string* out, uint32_t code) {
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (code >> 18)));
        out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

int Cp1252FromCodePoint(uint32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
    // The index found gives the byte, so 0x20AC at index 0 returns 0x80. Code points 0x80..0x9F
    // also come here and, not being in the table, give -1.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] && kHigh[i] == code) return 0x80 + i;
    return -1;
}

uint32_t CodePointFromCp1252(uint8_t byte) {
    // An unused byte such as 0x81 does not survive a round trip: it becomes 0xFFFD, for which
    // Cp1252FromCodePoint returns -1.
    if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80] ? kHigh[byte - 0x80] : 0xFFFD;
    return byte;
}

std::string Cp1252ToUtf8(const std::string& bytes) {
    std::string out;
    for (char c : bytes) AppendUtf8(&out, CodePointFromCp1252(static_cast<uint8_t>(c)));
    return out;
}
