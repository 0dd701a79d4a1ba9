/*
 * Turns a relative path into the name stored in the archive, or says why that cannot be done.
 * StoredNameFor takes the path part by part: the native text is decoded to code points, each is
 * checked and mapped to one Windows-1252 byte, and the finished part is checked against the device
 * names. The first problem ends the work, so stored is a usable name only with NAME_FITS.
 */
#include "packer/stored_names.h"

#include <cstring>
#include <type_traits>
#include <vector>

#include "engine/extract.h"
#include "setup/core/name_rules.h"

namespace fs = std::filesystem;

namespace {

// Decodes the native form of one path part into code points (one of the
// two serves the host).
[[maybe_unused]] bool CodePoints(const std::string& utf8, std::vector<uint32_t>* out) {
    // The lead byte gives the number of continuation bytes, each adding six bits: C3 A4 starts
    // with 3 and ends as 0xE4. Points are appended as they are found, so after a failure out holds
    // those before the fault.
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t b = static_cast<uint8_t>(utf8[i]);
        uint32_t code, extra;
        if (b < 0x80) {
            code = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            code = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            code = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            code = b & 0x07;
            extra = 3;
        } else
            return false;
        if (i + extra >= utf8.size()) return false;
        for (uint32_t k = 1; k <= extra; ++k) {
            const uint8_t c = static_cast<uint8_t>(utf8[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            code = (code << 6) | (c & 0x3F);
        }
        static const uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms, surrogates and values beyond Unicode. C0 AF, for example, would
        // come out as 0x2F, a slash, but two bytes must give at least 0x80.
        if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
        out->push_back(code);
        i += extra + 1;
    }
    return true;
}

[[maybe_unused]] bool CodePoints(const std::wstring& utf16, std::vector<uint32_t>* out) {
    for (size_t i = 0; i < utf16.size(); ++i) {
        uint32_t code = static_cast<uint16_t>(utf16[i]);
        // Joins a surrogate pair: D83D DE00 gives 0x1F600. An unpaired half is passed on as it is
        // and fails later at the code page, so this overload never reports a decoding failure.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < utf16.size()) {
            const uint32_t low = static_cast<uint16_t>(utf16[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        out->push_back(code);
    }
    return true;
}

}  // namespace

bool Utf8CodePoints(const std::string& utf8, std::vector<uint32_t>* out) { return CodePoints(utf8, out); }

NameProblem StoredNameFor(const fs::path& relative, std::string* stored, std::string* offending) {
    stored->clear();
    offending->clear();
    for (const fs::path& part : relative) {
        std::vector<uint32_t> codes;
        if (!CodePoints(part.native(), &codes)) {
            *offending = part.u8string();
            return NAME_NOT_UNICODE;
        }
        std::string bytes;
        for (uint32_t code : codes) {
            std::string shown;
            AppendUtf8(&shown, code);
            // Both guards protect the strchr call: it would find the terminator for 0, and it
            // narrows its argument to char, so 0x13A would pass for a colon.
            if (code < 0x20 || code == 0x7F || (code < 0x80 && strchr("<>:\"|?*\\/", static_cast<int>(code)))) {
                *offending = code < 0x20 || code == 0x7F ? "a control character" : "'" + shown + "'";
                return NAME_FORBIDDEN_CHARACTER;
            }
            const int byte = Cp1252FromCodePoint(code);
            if (byte < 0) {
                *offending = "'" + shown + "'";
                return NAME_NOT_IN_CODE_PAGE;
            }
            bytes.push_back(static_cast<char>(byte));
        }
        if (IsDeviceName(bytes.c_str(), static_cast<uint32_t>(bytes.size()))) {
            *offending = "'" + Cp1252ToUtf8(bytes) + "'";
            return NAME_DEVICE;
        }
        if (!stored->empty()) stored->push_back('\\');
        *stored += bytes;
    }
    // The limit applies to the whole path in bytes, separators included. Here stored keeps the
    // full name and offending stays empty.
    if (stored->size() > kMaxNameBytes) return NAME_TOO_LONG;
    return NAME_FITS;
}

static_assert(kMaxNameBytes == 259, "NameProblemText names the limit");

const char* NameProblemText(NameProblem problem) {
    switch (problem) {
    case NAME_FITS: return "fits";
    case NAME_NOT_UNICODE: return "the name is not valid UTF-8";
    case NAME_NOT_IN_CODE_PAGE: return "the name has a character that Windows-1252 cannot write";
    case NAME_FORBIDDEN_CHARACTER: return "the name has a character Windows does not allow in file names";
    case NAME_DEVICE: return "the name is a Windows device name";
    case NAME_TOO_LONG: return "the name is longer than 259 bytes";
    }
    return "?";
}
