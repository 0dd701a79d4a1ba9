#include "setup/core/command_line.h"

#include <cstring>

#include "setup/core/dialog_rules.h"

namespace {

// The options, in the order of OPTION_NAMES; those up to OPTION_USAGE take
// no value.
enum Option : uint8_t {
    OPTION_SILENT,
    OPTION_PASSIVE,
    OPTION_ALLOW_DOWNGRADE,
    OPTION_USAGE,
    OPTION_DESTINATION,
    OPTION_EDITION,
    OPTION_LANGUAGES,
    OPTION_SHORTCUTS,
    OPTION_LOG,
    OPTION_COUNT
};
constexpr const char* OPTION_NAMES[OPTION_COUNT] = {"S",       "PASSIVE", "ALLOWDOWNGRADE", "?",  "D",
                                                    "EDITION", "LANG",    "SHORTCUTS",      "LOG"};
// What each option says it was given.
constexpr bool SetupCommandLine::*OPTION_SEEN[OPTION_COUNT] = {
    &SetupCommandLine::silent,       &SetupCommandLine::passive,        &SetupCommandLine::allowDowngrade,
    &SetupCommandLine::usage,        &SetupCommandLine::hasDestination, &SetupCommandLine::hasEdition,
    &SetupCommandLine::hasLanguages, &SetupCommandLine::hasShortcuts,   &SetupCommandLine::hasLog};
// /SHORTCUTS='s names, in ShortcutChoice's bit order.
constexpr const char* SHORTCUT_NAMES[] = {"STARTMENU", "DESKTOP", "QUICKLAUNCH"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* SkipBlanks(const char* at) {
    while (IsBlank(*at)) ++at;
    return at;
}

// Whether text[0, length) is name (upper case), ASCII case ignored.
bool IsName(const char* text, uint32_t length, const char* name) {
    uint32_t i = 0;
    while (i < length && name[i] && UpperAscii(text[i]) == name[i]) ++i;
    return i == length && !name[i];
}

// One argument as written: up to a blank outside quotes.
struct Argument {
    char text[PATH_CAPACITY];  // without its quotes
    uint32_t length;           // as written
    bool quoted;               // it holds a quote
    bool whole;                // every quote closed, and the text fits
};

void ReadArgument(const char* at, Argument* argument) {
    uint32_t size = 0;
    bool inQuotes = false;
    argument->quoted = false;
    argument->whole = true;
    uint32_t length = 0;
    for (; at[length] && (inQuotes || !IsBlank(at[length])); ++length) {
        if (at[length] == '"') {
            inQuotes = !inQuotes;
            argument->quoted = true;
        } else if (size + 1 < PATH_CAPACITY) {
            argument->text[size++] = at[length];
        } else {
            argument->whole = false;
        }
    }
    argument->text[size] = 0;
    argument->length = length;
    if (inQuotes) argument->whole = false;
}

// A code of one to four letters or digits, upper case, into code (5 bytes).
bool ReadCode(const char* text, uint32_t length, char* code) {
    if (!length || length > 4) return false;
    for (uint32_t i = 0; i < length; ++i) {
        code[i] = UpperAscii(text[i]);
        if (!((code[i] >= 'A' && code[i] <= 'Z') || (code[i] >= '0' && code[i] <= '9'))) return false;
    }
    code[length] = 0;
    return true;
}

// Each part of value between commas through take (it may refuse one).
template <typename Take>
bool EachPart(const char* value, Take take) {
    for (;;) {
        uint32_t length = 0;
        while (value[length] && value[length] != ',') ++length;
        if (!take(value, length)) return false;
        if (!value[length]) return true;
        value += length + 1;
    }
}

// The value (not empty) into out.
bool ReadValue(Option option, const char* value, SetupCommandLine* out) {
    char code[5];
    switch (option) {
    case OPTION_DESTINATION: CopyBounded(out->destination, value, PATH_CAPACITY); return true;
    case OPTION_LOG: CopyBounded(out->logPath, value, PATH_CAPACITY); return true;
    case OPTION_EDITION:
        // A code the edition box offers ("9x", "xp").
        if (!ReadCode(value, TextLength(value), code)) return false;
        for (uint8_t i = 0; i < EDITION_COUNT; ++i) {
            const char* source = EditionSources[i];
            const uint32_t length = static_cast<uint32_t>(strchr(source, '/') - source);
            char offered[5];
            if (ReadCode(source, length, offered) && !strcmp(code, offered)) {
                out->editionIndex = i;
                return true;
            }
        }
        return false;
    case OPTION_LANGUAGES:
        if (EqualsIgnoreCase(value, "ALL")) return out->allLanguages = true;
        // Language codes, each once.
        return EachPart(value, [out, &code](const char* part, uint32_t length) {
            if (!ReadCode(part, length, code) || out->languageCount == COMMAND_LINE_MAX_LANGUAGES) return false;
            const LanguageCode packed = PackCode(code, length);
            for (uint32_t i = 0; i < out->languageCount; ++i)
                if (out->languages[i] == packed) return false;
            out->languages[out->languageCount++] = packed;
            return true;
        });
    case OPTION_SHORTCUTS:
        if (EqualsIgnoreCase(value, "NONE")) return true;
        // Some of the three names, each once.
        return EachPart(value, [out](const char* part, uint32_t length) {
            for (uint32_t bit = 0; bit < 3; ++bit) {
                if (!IsName(part, length, SHORTCUT_NAMES[bit]) || (out->shortcuts & (1u << bit))) continue;
                out->shortcuts = static_cast<uint8_t>(out->shortcuts | (1u << bit));
                return true;
            }
            return false;
        });
    default: return false;
    }
}

// The option in argument (its quotes taken out) into out. A bare /D= takes
// the rest of the line behind it, rest, as it stands; *end is then there.
CommandLineError ReadOption(const char* argument, bool quoted, const char* rest, const char** end,
                            SetupCommandLine* out) {
    if (*argument++ != '/') return COMMAND_LINE_UNKNOWN;
    uint32_t length = 0;
    while (argument[length] && argument[length] != '=') ++length;
    uint32_t option = 0;
    while (option < OPTION_COUNT && !IsName(argument, length, OPTION_NAMES[option])) ++option;
    if (option == OPTION_COUNT) return COMMAND_LINE_UNKNOWN;
    if (out->*OPTION_SEEN[option]) return COMMAND_LINE_REPEATED;
    out->*OPTION_SEEN[option] = true;
    const char* value = argument + length;
    if ((*value == '=') != (option > OPTION_USAGE)) return COMMAND_LINE_BAD_VALUE;
    if (option <= OPTION_USAGE) return COMMAND_LINE_OK;
    ++value;
    char line[PATH_CAPACITY];
    if (option == OPTION_DESTINATION && !quoted) {
        // Blanks within it included, those at its end not.
        uint32_t size = TextLength(rest);
        while (size && IsBlank(rest[size - 1])) --size;
        if (size >= PATH_CAPACITY) return COMMAND_LINE_BAD_VALUE;
        memcpy(line, rest, size);
        line[size] = 0;
        *end += TextLength(*end);
        value = line;
    }
    return *value && ReadValue(static_cast<Option>(option), value, out) ? COMMAND_LINE_OK : COMMAND_LINE_BAD_VALUE;
}

}  // namespace

const char* SkipProgramName(const char* commandLine) {
    const char* at = commandLine;
    if (*at == '"') {
        ++at;
        while (*at && *at != '"') ++at;
        if (*at) ++at;
    } else {
        while (*at && !IsBlank(*at)) ++at;
    }
    return SkipBlanks(at);
}

CommandLineError ParseSetupCommandLine(const char* arguments, SetupCommandLine* out) {
    memset(out, 0, sizeof *out);
    for (const char* at = SkipBlanks(arguments); *at;) {
        Argument argument;
        ReadArgument(at, &argument);
        const char* end = at + argument.length;
        const CommandLineError error = out->hasDestination ? COMMAND_LINE_NOT_LAST
                                       : !argument.whole
                                           ? COMMAND_LINE_BAD_VALUE
                                           : ReadOption(argument.text, argument.quoted, at + 3, &end, out);
        if (error != COMMAND_LINE_OK) {
            const uint32_t size = argument.length + 1;
            CopyBounded(out->offending, at, size < COMMAND_LINE_WORD_CAPACITY ? size : COMMAND_LINE_WORD_CAPACITY);
            return out->error = error;
        }
        at = SkipBlanks(end);
    }
    return COMMAND_LINE_OK;
}
