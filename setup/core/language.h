// Interface language choice and the packed two-letter codes that name
// languages (LanguageCode) and editions (EditionCode).
#pragma once
#include <cstdint>

struct SetupState;
struct StringTable;

// Up to four ASCII characters packed in text order, first in the low byte,
// unused bytes zero: "US" = 0x5355, "DE" = 0x4544, "9x" = 0x7839.
typedef uint32_t LanguageCode;
typedef uint32_t EditionCode;

constexpr LanguageCode LANGUAGE_US = 0x5355;
constexpr LanguageCode LANGUAGE_DE = 0x4544;

// Packs the first count characters of text (at most 4; stops at a NUL).
uint32_t PackCode(const char* text, uint32_t count);
// The code's four bytes followed by a NUL (text needs 5 bytes).
void UnpackCode(uint32_t code, char* text);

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

// Check boxes of the language list: the state image in bits 12..15 of the
// item state. Image 1 is unchecked, 2 checked.
constexpr uint32_t LANGUAGE_STATE_IMAGE_MASK = 0xF000;  // LVIS_STATEIMAGEMASK
constexpr uint32_t LANGUAGE_UNCHECKED_STATE = 0x1000;
constexpr uint32_t LANGUAGE_CHECKED_STATE = 0x2000;
constexpr uint32_t STATE_IMAGE_UNCHECKED = 1;
constexpr uint32_t STATE_IMAGE_CHECKED = 2;

inline uint32_t StateImageOf(uint32_t itemState) {
    return (itemState & LANGUAGE_STATE_IMAGE_MASK) >> 12;
}
// A language counts as chosen unless its state image is 1 (unchecked).
inline bool IsLanguageChosen(uint32_t itemState) {
    return StateImageOf(itemState) != STATE_IMAGE_UNCHECKED;
}
// Item state after InvertLanguageChecks: unchecked becomes checked, every
// other image (checked included) becomes unchecked.
inline uint32_t InvertedLanguageState(uint32_t itemState) {
    return StateImageOf(itemState) == STATE_IMAGE_UNCHECKED ? LANGUAGE_CHECKED_STATE
                                                            : LANGUAGE_UNCHECKED_STATE;
}
