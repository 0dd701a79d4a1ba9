#include "tools/entry_names.h"

#include <vector>

namespace {

#ifndef _WIN32
// Windows-1252 bytes 0x80..0x9F; 0 where the code page has no character.
constexpr unsigned short kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

void AppendUtf8(std::string* out, unsigned code) {
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

#endif

std::string HostText(const std::string& bytes) {
#ifdef _WIN32
    return bytes;  // the console and the file system take the ANSI code page
#else
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0xA0) {
            AppendUtf8(&out, kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : 0xFFFD);
        } else {
            AppendUtf8(&out, c);
        }
    }
    return out;
#endif
}

bool OnlyDotsAndBlanks(const std::string& part) {
    for (char c : part)
        if (c != '.' && c != ' ') return false;
    return true;
}

}  // namespace

NameCheck MakeRelativeOutputPath(const std::string& storedName, std::string* out) {
    if (!storedName.empty() && (storedName[0] == '\\' || storedName[0] == '/'))
        return NAME_ABSOLUTE;
    if (storedName.size() >= 2 && storedName[1] == ':') return NAME_ABSOLUTE;
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i <= storedName.size(); i++) {
        const char c = i < storedName.size() ? storedName[i] : '\\';
        if (c == '\\' || c == '/') {
            if (part == "." || part.empty()) {
                // "a\.\b" and "a\\b" name the same file as "a\b"
            } else if (OnlyDotsAndBlanks(part)) {
                return NAME_PARENT;  // "..", and "..." or ". ." which Windows trims to it
            } else {
                parts.push_back(part);
            }
            part.clear();
            continue;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        // ':' would name a drive or an alternate data stream on Windows.
        if (u < 0x20 || u == 0x7F || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|')
            return NAME_BAD_CHARACTER;
        part.push_back(c);
    }
    if (parts.empty()) return NAME_EMPTY;
    std::string joined;
    for (size_t i = 0; i < parts.size(); i++) {
#ifdef _WIN32
        if (i) joined.push_back('\\');
#else
        if (i) joined.push_back('/');
#endif
        joined += parts[i];
    }
    *out = HostText(joined);
    return NAME_OK;
}

const char* NameCheckText(NameCheck check) {
    switch (check) {
        case NAME_OK: return "ok";
        case NAME_EMPTY: return "empty name";
        case NAME_ABSOLUTE: return "absolute path or drive letter";
        case NAME_PARENT: return "'..' in the path";
        case NAME_BAD_CHARACTER: return "character not allowed in a file name";
    }
    return "unknown";
}

std::string DisplayName(const std::string& storedName) {
    std::string cleaned;
    for (char c : storedName) {
        const unsigned char u = static_cast<unsigned char>(c);
        cleaned.push_back(u < 0x20 || u == 0x7F ? '?' : c);
    }
    return HostText(cleaned);
}
