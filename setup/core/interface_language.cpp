#include "setup/core/interface_language.h"

#include "setup/core/state.h"
#include "setup/core/string_tables.h"
#include "text/strings.h"

// The full id counts, sublanguage included: German of Germany, Switzerland,
// Austria, Luxembourg and Liechtenstein; Italian of Italy and Switzerland.
const LanguageChoice LanguageChoices[LANGUAGE_CHOICE_COUNT] = {
    {0x0407, "DE"}, {0x0807, "DE"}, {0x0C07, "DE"}, {0x1007, "DE"}, {0x1407, "DE"}, {0x0410, "IT"}, {0x0810, "IT"},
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
