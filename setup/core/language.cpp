#include "setup/core/language.h"

#include "setup/core/state.h"
#include "setup/core/string_tables.h"
#include "text/strings.h"

uint32_t PackCode(const char* text, uint32_t count) {
    uint32_t code = 0;
    for (uint32_t i = 0; i < count && i < 4 && text[i]; ++i)
        code |= uint32_t(uint8_t(text[i])) << (8 * i);
    return code;
}

void UnpackCode(uint32_t code, char* text) {
    for (int i = 0; i < 4; ++i) text[i] = char((code >> (8 * i)) & 0xFF);
    text[4] = 0;
}

// The full id counts, sublanguage included: German of Germany, Switzerland,
// Austria, Luxembourg and Liechtenstein; Italian of Italy and Switzerland.
const LanguageChoice LanguageChoices[LANGUAGE_CHOICE_COUNT] = {
    {0x0407, "DE"}, {0x0807, "DE"}, {0x0C07, "DE"}, {0x1007, "DE"},
    {0x1407, "DE"}, {0x0410, "IT"}, {0x0810, "IT"},
};

void LanguageCodeForId(uint16_t languageId, char* code) {
    const char* found = "US";
    for (const LanguageChoice& choice : LanguageChoices) {
        if (choice.languageId == languageId) {
            found = choice.code;
            break;
        }
    }
    code[0] = found[0];
    code[1] = found[1];
    code[2] = 0;
}

const StringTable* FindStringTable(const char* language) { return FindStringTableIn(StringTables, language); }

const StringTable* FindStringTableIn(const StringTable* const* tables, const char* language) {
    for (int i = 0; tables[i]; ++i)
        if (EqualsIgnoreCase(TableLanguageCode(tables[i]), language)) return tables[i];
    return nullptr;
}

void SelectLanguage(SetupState* state, uint16_t systemLanguageId) {
    state->stringTable = StringTables[0];
    if (!state->language[0]) LanguageCodeForId(systemLanguageId, state->language);
    const StringTable* table = FindStringTable(state->language);
    if (table) state->stringTable = table;
}
