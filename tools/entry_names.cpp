/*
 * Turns the raw name bytes stored with an archive entry into a relative path to create or into
 * text to print. For a path the name is split at its separators, the parts are dropped, refused or
 * kept one by one, and the kept ones are joined with the host's separator. Text for printing
 * refuses nothing and just masks control characters. Both end in the same recoding step, so the
 * checks see the stored bytes and not UTF-8.
 */
#include "tools/entry_names.h"

#include <vector>

#include "text/code_page.h"
#include "text/strings.h"

namespace {

std::string HostText(const std::string& bytes) {
#ifdef _WIN32
    return bytes;  // the console and the file system take the ANSI code page
#else
    return Cp1252ToUtf8(bytes);
#endif
}

bool OnlyDotsAndBlanks(const std::string& part) {
    for (char c : part)
        if (c != '.' && c != ' ') return false;
    return true;
}

}  // namespace

NameCheck MakeRelativeOutputPath(const std::string& storedName, std::string* out) {
    if (!storedName.empty() && IsPathSeparator(storedName[0])) return NAME_ABSOLUTE;
    // Catches "C:\x" and also "C:x", which Windows resolves against the current folder of drive C.
    if (storedName.size() >= 2 && storedName[1] == ':') return NAME_ABSOLUTE;
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i <= storedName.size(); i++) {
        // One step past the end a separator is made up, so the last part meets the same checks as
        // the others: "a\b" pushes "a" at i == 1 and "b" at i == 3.
        const char c = i < storedName.size() ? storedName[i] : '\\';
        if (IsPathSeparator(c)) {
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
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters without the cast.
        const unsigned char u = static_cast<unsigned char>(c);
        // ':' would name a drive or an alternate data stream on Windows.
        if (u < 0x20 || u == 0x7F || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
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
