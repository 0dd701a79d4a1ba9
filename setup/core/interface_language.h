// The interface language: chosen by the system's default language, and the
// string table that goes with it.
#pragma once
#include <cstdint>

struct SetupState;
struct StringTable;

// One row of the language choice table: a full 16-bit language id
// (primary language and sublanguage) and the interface language it selects.
struct LanguageChoice {
    uint16_t languageId;
    char code[3];
};
constexpr int LANGUAGE_CHOICE_COUNT = 7;
extern const LanguageChoice LanguageChoices[LANGUAGE_CHOICE_COUNT];

// Writes the two-letter code for a system language id plus its terminator
// (3 bytes): "DE", "IT", or "US" for every id the table lacks.
// DetectSystemLanguage is LanguageCodeForId (GetSystemDefaultLangID (), code).
void LanguageCodeForId(uint16_t languageId, char* code);

// The first of StringTables whose language code equals language, ignoring
// ASCII case; null when none does.
const StringTable* FindStringTable(const char* language);
// The same over another null-ended list of tables (the uninstaller's).
const StringTable* FindStringTableIn(const StringTable* const* tables, const char* language);

// Sets state->stringTable: the US table first; when state->language is
// empty it becomes the code for systemLanguageId (pass
// GetSystemDefaultLangID ()); then the matching table, if any, is chosen.
void SelectLanguage(SetupState* state, uint16_t systemLanguageId);
