#include "setup/core/prescan.h"

#include <cstddef>
#include <cstring>

#include "setup/core/name_rules.h"
#include "setup/core/state.h"
#include "text/strings.h"

namespace {

// Suffix such as "_de.LNG" that the base-name rule removes.
constexpr uint32_t LANGUAGE_SUFFIX_LENGTH = 7;
constexpr char VERSION_MARK[] = " Version ";
constexpr char LANGUAGE_KEY[] = "Language";
// The display name starts this far behind the start of "Language": the
// word and one more character, normally "=".
constexpr uint32_t DISPLAY_NAME_OFFSET = sizeof(LANGUAGE_KEY);
static_assert(DISPLAY_NAME_OFFSET == 9, "\"Language\" plus one character");

void CutAtFirst(char* text, char c) {
    char* p = strchr(text, c);
    if (p) *p = 0;
}

}  // namespace

ScanTag ClassifyScanEntry(SetupState* state, char* name) {
    ScanTag tag = SCAN_SKIP;
    if (TextLength(name) <= 4) {
        tag = SCAN_SKIP;
    } else if (EqualsIgnoreCase(name, DESCRIPTION_FILE_NAME)) {
        tag = SCAN_DESCRIPTION;  // only at the top level: the whole name counts
    } else if (EndsWithIgnoreCase(name, ".INF")) {
        tag = SCAN_INF;
    } else if (EndsWithIgnoreCase(name, ".LNG")) {
        ApplyLanguageBaseName(state, name);
        tag = SCAN_LANGUAGE;
    }
    if (tag == SCAN_SKIP) {
        SkipEntry(name);
    } else {
        CollectEntry(name, tag);
    }
    return tag;
}

void ApplyLanguageBaseName(SetupState* state, const char* entryName) {
    char* field = state->languageBaseName;
    if (field[0]) return;  // the archive's first language file decides
    AppendBounded(field, entryName + NamePartOffset(entryName), FIELD_CAPACITY);
    // The cut applies to the possibly shortened text, not the full name.
    uint32_t n = TextLength(field);
    if (n > LANGUAGE_SUFFIX_LENGTH) field[n - LANGUAGE_SUFFIX_LENGTH] = 0;
}

ScanTag ScanHandlerFor(const char* name, uint32_t size) {
    const ScanTag tag = static_cast<ScanTag>(EntryTag(name));
    if (tag == SCAN_DESCRIPTION || tag == SCAN_INF) return tag;
    if (tag == SCAN_LANGUAGE && size > MIN_LANGUAGE_FILE_SIZE) return tag;
    return SCAN_SKIP;
}

void ParseDescription(const char* text, ProductDescription* out) {
    char line[PATH_CAPACITY];
    CopyBounded(line, text, PATH_CAPACITY);
    out->name[0] = 0;
    out->version[0] = 0;

    uint32_t end = 0;
    while (line[end] && line[end] != '\n' && line[end] != '\r' && line[end] != '(' && line[end] != '[') ++end;
    if (end == 0) return;
    if (line[end - 1] == ' ') --end;  // one blank at most
    line[end] = 0;

    char* mark = strstr(line, VERSION_MARK);
    if (mark) {
        *mark = 0;
        CopyBounded(out->version, mark + sizeof(VERSION_MARK) - 1, PRODUCT_VERSION_CAPACITY);
    }
    CopyBounded(out->name, line, PRODUCT_NAME_CAPACITY);
}

void AppendDescriptionToCaption(char* caption, uint32_t capacity, const ProductDescription* d) {
    AppendBounded(caption, " ", capacity);
    AppendBounded(caption, d->name, capacity);
    AppendBounded(caption, " ", capacity);
    AppendBounded(caption, d->version, capacity);
}

void BuildDescriptionHeader(const ProductDescription* d, char* header, uint32_t capacity) {
    CopyBounded(header, d->name, capacity);
    AppendBounded(header, " ", capacity);
    AppendBounded(header, d->version, capacity);
}

void ApplyDescription(SetupState* state, const ProductDescription* d) {
    if (!state->groupName[0]) CopyBounded(state->groupName, d->name, FIELD_CAPACITY);
    CopyBounded(state->productVersion, d->version, FIELD_CAPACITY);
}

// The INF keys and the state's fields they fill (a table: smaller code than
// a call each).
struct InfKey {
    const char* key;
    uint16_t offset, capacity;
};
constexpr InfKey INF_KEYS[] = {
    {"ID", offsetof(SetupState, productId), PRODUCT_ID_CAPACITY},
    {"Group", offsetof(SetupState, groupName), FIELD_CAPACITY},
    {"Class", offsetof(SetupState, windowClass), FIELD_CAPACITY},
    {"Company", offsetof(SetupState, company), COMPANY_CAPACITY},
    {"AboutURL", offsetof(SetupState, aboutUrl), PATH_CAPACITY},
    {"HelpURL", offsetof(SetupState, helpUrl), PATH_CAPACITY},
    {"Vendor", offsetof(SetupState, vendor), sizeof SetupState::vendor},
};

void ReadInfFile(SetupState* state, const char* text) {
    for (const InfKey& k : INF_KEYS) ReadInfValue(text, k.key, reinterpret_cast<char*>(state) + k.offset, k.capacity);
}

void ReadInfValue(const char* text, const char* key, char* field, uint32_t capacity) {
    // The first occurrence decides, even inside another word ("GUID=").
    const char* found = strstr(text, key);
    if (!found) return;
    const char* after = found + strlen(key);
    if (*after != '=') return;
    AppendBounded(field, after + 1, capacity);
    CutAtFirst(field, '\r');
    CutAtFirst(field, '\n');
}

void ReadLanguageText(const uint8_t* data, uint32_t size, char* text, WideToAnsiFn toAnsi) {
    memset(text, 0, LANGUAGE_TEXT_CAPACITY);
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        // Units are assembled byte by byte: the data need not be aligned.
        uint16_t wide[LANGUAGE_TEXT_CAPACITY - 1];
        uint32_t available = (size - 2) / 2;
        uint32_t count = 0;
        while (count < available && count < LANGUAGE_TEXT_CAPACITY - 1) {
            const uint8_t* p = data + 2 + 2 * count;
            uint16_t unit = uint16_t(p[0] | (p[1] << 8));
            if (unit == 0) break;
            wide[count++] = unit;
        }
        if (toAnsi && count > 0) toAnsi(wide, count, text, LANGUAGE_TEXT_CAPACITY);
        text[LANGUAGE_TEXT_CAPACITY - 1] = 0;
        return;
    }
    CopyBounded(text, reinterpret_cast<const char*>(data), LANGUAGE_TEXT_CAPACITY);
}

bool ParseLanguageText(const char* text, const char* name, LanguageFileInfo* out) {
    out->displayName[0] = 0;
    out->code = 0;
    if (text[0] != '[') return false;
    const char* found = strstr(text, LANGUAGE_KEY);
    if (!found) return false;
    if (TextLength(found) <= DISPLAY_NAME_OFFSET) return false;  // text ends first: empty name
    CopyBounded(out->displayName, found + DISPLAY_NAME_OFFSET, LANGUAGE_TEXT_CAPACITY);
    CutAtFirst(out->displayName, '(');
    CutAtFirst(out->displayName, '=');
    CutAtFirst(out->displayName, '\r');
    CutAtFirst(out->displayName, '\n');
    if (!out->displayName[0]) return false;

    // The code is the two characters before ".LNG" ('de' in 'Prog_de.LNG').
    // A name of five characters ('x.LNG') has no room for them: ignored,
    // rather than read in front of the name buffer.
    uint32_t n = TextLength(name);
    if (n <= 5) {
        out->displayName[0] = 0;
        return false;
    }
    char code[2] = {UpperAscii(name[n - 6]), UpperAscii(name[n - 5])};
    out->code = PackCode(code, 2);
    return true;
}

bool SettleProductNames(SetupState* state) {
    if (!state->windowClass[0]) AppendBounded(state->windowClass, state->groupName, FIELD_CAPACITY);
    if (CheckProductId(state->productId) != NAMEPART_OK) state->productId[0] = 0;
    if (CheckVendorName(state->vendor) != NAMEPART_OK) state->vendor[0] = 0;
    return CheckGroupName(state->groupName) == NAMEPART_OK;
}

int ScanEntry(SetupState* state, const ScanSink* sink, char* name, const uint8_t* data, uint32_t size) {
    if (!data) {
        ClassifyScanEntry(state, name);
        return 0;
    }
    const char* text = reinterpret_cast<const char*>(data);
    switch (ScanHandlerFor(name, size)) {
    case SCAN_DESCRIPTION: {
        ProductDescription description;
        ParseDescription(text, &description);
        if (sink && sink->showDescription) sink->showDescription(sink->context, &description);
        ApplyDescription(state, &description);
        break;
    }
    case SCAN_INF: ReadInfFile(state, text); break;
    case SCAN_LANGUAGE: {
        char languageText[LANGUAGE_TEXT_CAPACITY];
        ReadLanguageText(data, size, languageText, sink ? sink->toAnsi : nullptr);
        LanguageFileInfo language;
        if (ParseLanguageText(languageText, name, &language) && sink && sink->offerLanguage)
            sink->offerLanguage(sink->context, &language);
        break;
    }
    default: break;
    }
    return 0;
}
